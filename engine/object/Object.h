#pragma once
// UObject: every engine object has a class, a name and an outer. Objects are
// made with NewObject and owned by the object array; an object marked as
// garbage is freed, with every object inside it, at the next CollectGarbage.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/object/Class.h"

class UWorld;
class UObject;

namespace kelvo::object {

template <class Sig>
struct TStoredSignature;
template <class R, class... A>
struct TStoredSignature<R(A...)> {
  using Type = R(UObject*, A...);
  using Result = R;
};

// Builds the UClass of T once; used by KELVO_IMPLEMENT_CLASS.
template <class T>
UClass* MakeClass(const char* name, UClass* super, const char* package) {
  UClass::Factory factory;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    factory = [] { return std::unique_ptr<UObject>(new T()); };
  }
  auto* cls = new UClass(FName(name), super, std::move(factory), package);  // classes live for the process
  if constexpr (requires(UClass & c) { T::RegisterFunctions(c); }) {
    T::RegisterFunctions(*cls);
  }
  FClassRegistry::Get().Register(cls);
  return cls;
}

}  // namespace kelvo::object

// Declares the class plumbing inside a class body; `Package` is like "/Script/KELVO".
#define KELVO_CLASS(TClass, TSuper)                                         \
 public:                                                                    \
  using Super = TSuper;                                                     \
  using ThisClass = TClass;                                                 \
  static UClass* StaticClass();                                             \
  UClass* GetNativeClass() const override { return TClass::StaticClass(); } \
                                                                            \
 private:

// Defines StaticClass in one source file and registers the class at start-up.
// `DisplayName` is the class name without its U/A prefix.
#define KELVO_IMPLEMENT_CLASS(TClass, DisplayName, Package)                                                    \
  UClass* TClass::StaticClass() {                                                                              \
    static UClass* cls = kelvo::object::MakeClass<TClass>(DisplayName, TClass::Super::StaticClass(), Package); \
    return cls;                                                                                                \
  }                                                                                                            \
  [[maybe_unused]] static UClass* const TClass##_Registrant = TClass::StaticClass();

enum class EObjectFlags : std::uint32_t { None = 0, Garbage = 1u << 0, RootSet = 1u << 1 };

class UObject {
 public:
  UObject() = default;
  virtual ~UObject() = default;
  UObject(const UObject&) = delete;
  UObject& operator=(const UObject&) = delete;

  static UClass* StaticClass();
  virtual UClass* GetNativeClass() const { return StaticClass(); }
  // The class it was made as (a content class may stand in for a native one).
  UClass* GetClass() const { return ClassPrivate ? ClassPrivate : GetNativeClass(); }

  const FName& GetFName() const noexcept { return NamePrivate; }
  FString GetName() const { return NamePrivate.ToString(); }
  UObject* GetOuter() const noexcept { return OuterPrivate; }
  FString GetPathName() const;
  template <class T>
  T* GetTypedOuter() const {
    for (UObject* o = OuterPrivate; o; o = o->OuterPrivate)
      if (o->IsA(T::StaticClass())) return static_cast<T*>(o);
    return nullptr;
  }
  bool IsIn(const UObject* outer) const noexcept;

  virtual UWorld* GetWorld() const { return OuterPrivate ? OuterPrivate->GetWorld() : nullptr; }

  bool IsA(const UClass* cls) const noexcept { return GetClass()->IsChildOf(cls); }
  template <class T>
  bool IsA() const noexcept {
    return IsA(T::StaticClass());
  }

  // Lifetime. Garbage objects are unreachable through weak pointers at once and
  // freed at the next CollectGarbage.
  void MarkAsGarbage();
  bool IsGarbage() const noexcept { return (Flags & static_cast<std::uint32_t>(EObjectFlags::Garbage)) != 0; }
  void AddToRoot() noexcept { Flags |= static_cast<std::uint32_t>(EObjectFlags::RootSet); }
  void RemoveFromRoot() noexcept { Flags &= ~static_cast<std::uint32_t>(EObjectFlags::RootSet); }
  bool IsRooted() const noexcept { return (Flags & static_cast<std::uint32_t>(EObjectFlags::RootSet)) != 0; }
  std::uint32_t GetUniqueID() const noexcept { return static_cast<std::uint32_t>(IndexPrivate); }

  // Called once NewObject has set the name, outer and class.
  virtual void PostInitProperties() {}
  // Called before the object is freed.
  virtual void BeginDestroy() {}

  // Calls the function registered under `name` with signature Sig. For a void
  // function the result says whether it was found; otherwise it is empty when
  // the class has no such function. A content event that the content does not
  // implement is simply not found, so calling it does nothing; a function of
  // that name with another signature is a fault and is logged as an error.
  template <class Sig, class... CallArgs>
  auto CallFunctionByName(const FName& name, CallArgs&&... args) {
    using Stored = typename kelvo::object::TStoredSignature<Sig>::Type;
    using R = typename kelvo::object::TStoredSignature<Sig>::Result;
    const std::function<Stored>* fn = GetClass()->template FindFunction<Stored>(name);
    if (!fn && GetClass()->HasFunctionNamed(name))
      kelvo::object::LogUnresolvedFunction(GetClass(), name, "CallFunctionByName");
    if constexpr (std::is_void_v<R>) {
      if (!fn) return false;
      (*fn)(this, std::forward<CallArgs>(args)...);
      return true;
    } else {
      if (!fn) return std::optional<R>();
      return std::optional<R>((*fn)(this, std::forward<CallArgs>(args)...));
    }
  }
  bool ImplementsFunction(const FName& name) const { return GetClass()->HasFunctionNamed(name); }

 private:
  friend class FUObjectArray;
  FName NamePrivate;
  UObject* OuterPrivate = nullptr;
  UClass* ClassPrivate = nullptr;
  std::int32_t IndexPrivate = -1;
  std::uint32_t Flags = 0;
};

// The package objects live in unless given another outer.
class UPackage : public UObject {
  KELVO_CLASS(UPackage, UObject)
};

UPackage* GetTransientPackage();

// Owns every object made by NewObject.
class FUObjectArray {
 public:
  static FUObjectArray& Get();

  UObject* Add(std::unique_ptr<UObject> object, UObject* outer, FName name, UClass* cls);
  // The object at `index` when it is still the one with `serial` and not garbage.
  UObject* Resolve(std::int32_t index, std::uint32_t serial) const noexcept;
  std::uint32_t SerialOf(const UObject* object) const noexcept;
  // Whether `object` is an object of this array that has not been freed. Safe
  // on a pointer to a freed object: the address is looked up, not read. (A new
  // object may have been made at the same address; weak pointers tell apart.)
  bool IsAlive(const UObject* object) const noexcept;
  // Frees garbage objects and every object inside one, newest first so that an
  // inner object goes before its outer. Returns how many were freed. Costs
  // what is freed, not what lives: it starts from the objects marked since the
  // last collection and follows each object's list of inner objects.
  std::size_t CollectGarbage();
  // Frees everything, newest first (process end).
  void DestroyAll();
  std::size_t NumObjects() const noexcept { return Live; }
  FName MakeUniqueName(const UClass* cls);
  // `baseName` (the class name when none) numbered from the class's counter,
  // skipping names already taken inside `outer`.
  FName MakeUniqueName(const UClass* cls, const FName& baseName, const UObject* outer);
  // The live object of that name directly inside `outer` (the oldest slot when
  // several share it); looked up by name, not found by a walk.
  UObject* FindObject(const UObject* outer, const FName& name) const;
  // `fn` may make new objects; those made during the walk may or may not be visited.
  template <class Fn>
  void ForEachObject(Fn&& fn) const {
    for (std::size_t i = 0; i < Slots.size(); ++i)
      if (UObject* o = Slots[i].Object.get(); o && !o->IsGarbage()) fn(o);
  }

 private:
  friend class UObject;
  // Each slot is in its outer's list of inner objects (slot indices), so that
  // a collection finds what a garbage object holds without a walk.
  struct Slot {
    std::unique_ptr<UObject> Object;
    std::uint32_t Serial = 0;
    std::int32_t Outer = -1;
    std::int32_t FirstInner = -1;
    std::int32_t PrevSibling = -1;
    std::int32_t NextSibling = -1;
  };
  struct PendingGarbage {
    std::int32_t Index;
    std::uint32_t Serial;
  };
  void NoteGarbage(const UObject& object);
  void LinkToOuter(std::int32_t index, std::int32_t outer);
  void UnlinkFromOuter(std::int32_t index);
  static std::size_t NameKey(const UObject* outer, const FName& name) noexcept;
  void Free(std::size_t index);

  std::vector<Slot> Slots;
  std::vector<std::int32_t> FreeSlots;
  std::unordered_map<const UObject*, std::int32_t> LiveIndex;
  // Slot indices by the hash of (outer, name); a lookup compares the candidates.
  std::unordered_multimap<std::size_t, std::int32_t> ByName;
  // Marked as garbage since the last collection.
  std::vector<PendingGarbage> Pending;
  TMap<FName, std::int32_t> NameCounters;
  std::uint32_t NextSerial = 1;
  std::size_t Live = 0;
};

inline std::size_t CollectGarbage() { return FUObjectArray::Get().CollectGarbage(); }

// Makes an object of class `cls` (which must be T or derived from it; null means T).
template <class T>
T* NewObject(UObject* outer = nullptr, UClass* cls = nullptr, FName name = NAME_None) {
  if (!cls) cls = T::StaticClass();
  if (!cls->IsChildOf(T::StaticClass())) return nullptr;
  std::unique_ptr<UObject> made = cls->Construct();
  if (!made) return nullptr;
  if (!outer) outer = GetTransientPackage();
  return static_cast<T*>(FUObjectArray::Get().Add(std::move(made), outer, std::move(name), cls));
}

template <class T>
T* NewObject(UObject* outer, FName name) {
  return NewObject<T>(outer, nullptr, std::move(name));
}

template <class To, class From>
To* Cast(From* object) noexcept {
  if (object && object->IsA(To::StaticClass())) return static_cast<To*>(object);
  return nullptr;
}
template <class To, class From>
const To* Cast(const From* object) noexcept {
  if (object && object->IsA(To::StaticClass())) return static_cast<const To*>(object);
  return nullptr;
}

// True for a live object that is not garbage.
bool IsValid(const UObject* object) noexcept;
