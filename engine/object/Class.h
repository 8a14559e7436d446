#pragma once
// UClass: run-time description of an object class: its name, its super class,
// a factory, and a table of functions callable by name (native functions and
// the content's implementations of events).

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Name.h"

class UObject;

class UClass {
 public:
  using Factory = std::function<std::unique_ptr<UObject>()>;

  UClass(FName name, UClass* super, Factory factory, FString packageName);
  UClass(const UClass&) = delete;
  UClass& operator=(const UClass&) = delete;

  const FName& GetFName() const noexcept { return Name; }
  FString GetName() const { return Name.ToString(); }
  // "/Script/KELVO.KelvoSubsystem" style path.
  FString GetPathName() const;
  const FString& GetPackageName() const noexcept { return PackageName; }
  UClass* GetSuperClass() const noexcept { return Super; }
  bool IsChildOf(const UClass* other) const noexcept;
  bool CanConstruct() const noexcept { return static_cast<bool>(MakeObject); }
  std::unique_ptr<UObject> Construct() const { return MakeObject ? MakeObject() : nullptr; }

  // Registers a callable under a name. The signature is part of the key: a
  // caller that asks for another signature does not find it.
  template <class Sig>
  void AddFunction(const FName& functionName, std::function<Sig> fn) {
    Functions.Add(functionName, std::any(std::move(fn)));
  }

  // Registers a member function of T under a name.
  template <class T, class R, class... Args>
  void AddMemberFunction(const FName& functionName, R (T::*method)(Args...)) {
    AddFunction<R(UObject*, Args...)>(functionName, [method](UObject* self, Args... args) -> R {
      return (static_cast<T*>(self)->*method)(std::forward<Args>(args)...);
    });
  }

  // The same for a const member function.
  template <class T, class R, class... Args>
  void AddMemberFunction(const FName& functionName, R (T::*method)(Args...) const) {
    AddFunction<R(UObject*, Args...)>(functionName, [method](UObject* self, Args... args) -> R {
      return (static_cast<const T*>(self)->*method)(std::forward<Args>(args)...);
    });
  }

  // Finds the function here or in a super class. Null when absent or of another signature.
  template <class Sig>
  const std::function<Sig>* FindFunction(const FName& functionName) const {
    for (const UClass* c = this; c; c = c->Super) {
      if (const std::any* f = c->Functions.Find(functionName)) return std::any_cast<std::function<Sig>>(f);
    }
    return nullptr;
  }
  bool HasFunctionNamed(const FName& functionName) const;

 private:
  FName Name;
  UClass* Super;
  Factory MakeObject;
  FString PackageName;
  TMap<FName, std::any> Functions;
};

namespace kelvo::object {
// Logs, as an error, a function name that `cls` does not answer to with the
// signature asked for: absent, or registered with another signature. `use`
// says who asked ("AddDynamic", "latent callback", ...).
void LogUnresolvedFunction(const UClass* cls, const FName& functionName, const char* use);
}  // namespace kelvo::object

// The registry of every class, by name; filled as classes are first used or
// registered at start-up.
class FClassRegistry {
 public:
  static FClassRegistry& Get();
  // Registering a class twice does nothing. Two classes may share a name (in
  // different packages): both are kept, and Find by name gives the first.
  void Register(UClass* cls);
  UClass* Find(const FName& name) const;
  // By path name, "/Script/Package.Name".
  UClass* FindByPath(const FString& pathName) const;
  // Classes derived from (and not equal to) `base`, in registration order.
  std::vector<UClass*> GetDerivedClasses(const UClass* base) const;

 private:
  std::vector<UClass*> Classes;
  TMap<FName, UClass*> ByName;
};
