#include "model/colorways/MaterialParameters.h"

#include "engine/core/Map.h"
#include "engine/image/Material.h"

namespace kelvo::colorways {
namespace {

// Walks the parent chain from the root material down, so that the root's
// order comes first and an instance only adds names its parents lack.
template <class Select>
void Collect(const UMaterialInterface* Material, Select&& Map, TSet<FName>& Seen, std::vector<FName>& Out, int Depth) {
  // Parent chains are short; the bound only guards against a cycle.
  if (!Material || Depth > 64) return;
  if (const auto* Instance = Cast<UMaterialInstanceDynamic>(Material)) {
    Collect(Instance->GetParent(), Map, Seen, Out, Depth + 1);
    for (const auto& Entry : Map(Instance->GetOverrides()))
      if (Seen.Add(Entry.first)) Out.push_back(Entry.first);
  } else if (const auto* Root = Cast<UMaterial>(Material)) {
    for (const auto& Entry : Map(Root->Defaults))
      if (Seen.Add(Entry.first)) Out.push_back(Entry.first);
  }
}

template <class Select>
std::vector<FName> Names(const UMaterialInterface* Material, Select&& Map) {
  TSet<FName> Seen;
  std::vector<FName> Out;
  Collect(Material, Map, Seen, Out, 0);
  return Out;
}

}  // namespace

std::vector<FName> GetScalarParameterNames(const UMaterialInterface* Material) {
  return Names(
      Material, [](const FMaterialParameters& P) -> const auto& { return P.Scalars; });
}

std::vector<FName> GetVectorParameterNames(const UMaterialInterface* Material) {
  return Names(
      Material, [](const FMaterialParameters& P) -> const auto& { return P.Vectors; });
}

std::vector<FName> GetTextureParameterNames(const UMaterialInterface* Material) {
  return Names(
      Material, [](const FMaterialParameters& P) -> const auto& { return P.Textures; });
}

}  // namespace kelvo::colorways
