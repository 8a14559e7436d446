#pragma once
// Weak and owning references to engine objects.

#include <cstddef>
#include <type_traits>

#include "engine/object/Object.h"

template <class T>
class TWeakObjectPtr {
 public:
  TWeakObjectPtr() = default;
  TWeakObjectPtr(std::nullptr_t) noexcept {}          // NOLINT: implicit like the engine's
  TWeakObjectPtr(const T* object) { Reset(object); }  // NOLINT
  TWeakObjectPtr& operator=(const T* object) {
    Reset(object);
    return *this;
  }
  // A weak pointer to a derived class converts to one to its base.
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) TWeakObjectPtr(const TWeakObjectPtr<U>& other)
  noexcept  // NOLINT
      : Index(other.Index), Serial(other.Serial) {}

  T* Get() const noexcept {
    if (Index < 0) return nullptr;
    return static_cast<T*>(FUObjectArray::Get().Resolve(Index, Serial));
  }
  bool IsValid() const noexcept { return Get() != nullptr; }
  explicit operator bool() const noexcept { return IsValid(); }
  T* operator->() const noexcept { return Get(); }
  void Reset() noexcept {
    Index = -1;
    Serial = 0;
  }
  bool operator==(const TWeakObjectPtr& o) const noexcept { return Index == o.Index && Serial == o.Serial; }
  bool HasSameObject(const UObject* object) const noexcept { return object && Get() == object; }
  // Never set to an object, or reset since.
  bool IsExplicitlyNull() const noexcept { return Index < 0; }
  // Was set to an object that has died since.
  bool IsStale() const noexcept { return Index >= 0 && Get() == nullptr; }

 private:
  template <class U>
  friend class TWeakObjectPtr;
  void Reset(const T* object) {
    if (!object || !::IsValid(object)) {
      Reset();
      return;
    }
    Index = static_cast<std::int32_t>(object->GetUniqueID());
    Serial = FUObjectArray::Get().SerialOf(object);
  }
  std::int32_t Index = -1;
  std::uint32_t Serial = 0;
};

// Owns an object for its own lifetime: on reset or destruction the object is
// marked as garbage.
template <class T>
class TStrongObjectPtr {
 public:
  TStrongObjectPtr() = default;
  explicit TStrongObjectPtr(T* object) : Weak(object) {}
  ~TStrongObjectPtr() { Reset(); }
  TStrongObjectPtr(const TStrongObjectPtr&) = delete;
  TStrongObjectPtr& operator=(const TStrongObjectPtr&) = delete;
  TStrongObjectPtr(TStrongObjectPtr&& o) noexcept : Weak(o.Weak) { o.Weak.Reset(); }
  TStrongObjectPtr& operator=(TStrongObjectPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      Weak = o.Weak;
      o.Weak.Reset();
    }
    return *this;
  }
  T* Get() const noexcept { return Weak.Get(); }
  T* operator->() const noexcept { return Get(); }
  explicit operator bool() const noexcept { return Get() != nullptr; }
  void Reset(T* object = nullptr) {
    T* old = Weak.Get();
    if (old == object) return;
    if (old) old->MarkAsGarbage();
    Weak = object;
  }

 private:
  TWeakObjectPtr<T> Weak;
};
