#pragma once
// Weak and owning references to engine objects.

#include "engine/object/Object.h"

template <class T>
class TWeakObjectPtr {
 public:
  TWeakObjectPtr() = default;
  TWeakObjectPtr(const T* object) { Reset(object); }  // NOLINT: implicit like the engine's
  TWeakObjectPtr& operator=(const T* object) { Reset(object); return *this; }

  T* Get() const noexcept {
    if (Index < 0) return nullptr;
    return static_cast<T*>(FUObjectArray::Get().Resolve(Index, Serial));
  }
  bool IsValid() const noexcept { return Get() != nullptr; }
  explicit operator bool() const noexcept { return IsValid(); }
  T* operator->() const noexcept { return Get(); }
  void Reset() noexcept { Index = -1; Serial = 0; }
  bool operator==(const TWeakObjectPtr& o) const noexcept { return Index == o.Index && Serial == o.Serial; }
  bool HasSameObject(const UObject* object) const noexcept { return object && Get() == object; }

 private:
  void Reset(const T* object) {
    if (!object || !::IsValid(object)) { Reset(); return; }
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
    if (this != &o) { Reset(); Weak = o.Weak; o.Weak.Reset(); }
    return *this;
  }
  T* Get() const noexcept { return Weak.Get(); }
  T* operator->() const noexcept { return Get(); }
  explicit operator bool() const noexcept { return Get() != nullptr; }
  void Reset(T* object = nullptr) {
    if (T* old = Weak.Get()) old->MarkAsGarbage();
    Weak = object;
  }

 private:
  TWeakObjectPtr<T> Weak;
};
