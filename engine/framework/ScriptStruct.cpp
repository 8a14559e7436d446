/*
 * Keeps one process-wide table from structure names to row descriptors, searched by bare name or
 * script path.
 */
#include "engine/framework/ScriptStruct.h"

const UScriptStruct* FTableRowBase::StaticStruct() {
  // The static local makes and registers the descriptor once, on the first call; later calls
  // return the same pointer.
  static const UScriptStruct* s = kelvo::assets::MakeRowStruct<FTableRowBase>(
      "TableRowBase", nullptr, [](FTableRowBase&, const FJsonObject&) { return true; });
  return s;
}

FStructRegistry& FStructRegistry::Get() {
  static FStructRegistry registry;
  return registry;
}

void FStructRegistry::Register(const UScriptStruct* s) {
  if (s && !Structs.Contains(s->GetFName())) Structs.Add(s->GetFName(), s);
}

const UScriptStruct* FStructRegistry::Find(const FString& nameOrPath) const {
  // Structures of every script package share one name space here.
  const std::size_t dot = nameOrPath.rfind('.');
  // Only a leading slash marks a path: "/Script/KELVO.LightType" becomes "LightType", while "A.B"
  // is looked up whole.
  const FString name = (nameOrPath.starts_with('/') && dot != FString::npos) ? nameOrPath.substr(dot + 1) : nameOrPath;
  if (name.empty()) return nullptr;
  return Structs.FindRef(FName(name));
}
