/*
 * Answers ancestry and function queries by climbing from a class through its supers, and keeps the
 * process-wide class registry. The registry holds raw pointers in registration order, beside a
 * name map for direct lookup. Path and derived-class searches scan the whole list instead.
 */
#include "engine/object/Class.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/object/Object.h"

UClass::UClass(FName name, UClass* super, Factory factory, FString packageName)
    : Name(std::move(name)), Super(super), MakeObject(std::move(factory)), PackageName(std::move(packageName)) {}

// Class "Object" of package "/Script/CoreUObject" gives "/Script/CoreUObject.Object".
FString UClass::GetPathName() const { return PackageName + "." + Name.ToString(); }

bool UClass::IsChildOf(const UClass* other) const noexcept {
  for (const UClass* c = this; c; c = c->Super)
    if (c == other) return true;
  return false;
}

// Compares names only, so true here alongside a null FindFunction means the signature differs.
bool UClass::HasFunctionNamed(const FName& functionName) const {
  for (const UClass* c = this; c; c = c->Super)
    if (c->Functions.Contains(functionName)) return true;
  return false;
}

namespace kelvo::object {
void LogUnresolvedFunction(const UClass* cls, const FName& functionName, const char* use) {
  const FString Class = cls ? cls->GetName() : FString("(no class)");
  if (cls && cls->HasFunctionNamed(functionName))
    KELVO_LOG(LogObject, Error, "%s: %s has a function %s, but of another signature", use, Class.c_str(),
              functionName.ToString().c_str());
  else
    KELVO_LOG(LogObject, Error, "%s: %s has no function %s", use, Class.c_str(),
              functionName.IsNone() ? "(none)" : functionName.ToString().c_str());
}
}  // namespace kelvo::object

FClassRegistry& FClassRegistry::Get() {
  // Built on first call, since classes register from static initialisers whose order across source
  // files is not fixed.
  static FClassRegistry registry;
  return registry;
}

void FClassRegistry::Register(UClass* cls) {
  if (!cls || std::find(Classes.begin(), Classes.end(), cls) != Classes.end()) return;
  Classes.push_back(cls);
  // A later class of the same name stays out of the map but can still be found by path.
  if (!ByName.Contains(cls->GetFName())) ByName.Add(cls->GetFName(), cls);
}

UClass* FClassRegistry::Find(const FName& name) const { return ByName.FindRef(name); }

UClass* FClassRegistry::FindByPath(const FString& pathName) const {
  for (UClass* cls : Classes)
    if (kelvo::str::EqualsIgnoreCase(cls->GetPathName(), pathName)) return cls;
  return nullptr;
}

std::vector<UClass*> FClassRegistry::GetDerivedClasses(const UClass* base) const {
  std::vector<UClass*> out;
  // IsChildOf counts a class as its own child, so `base` is excluded separately.
  for (UClass* cls : Classes)
    if (cls != base && cls->IsChildOf(base)) out.push_back(cls);
  return out;
}
