/*
 * Loads an instance asset by resolving its parent, walking the chain above it and only then
 * setting Parent and Overrides, so a failed load changes neither.
 */
#include "engine/image/MaterialInstanceConstant.h"

#include "engine/framework/AssetLoading.h"

KELVO_IMPLEMENT_CLASS(UMaterialInstanceConstant, "MaterialInstanceConstant", "/Script/Engine")

namespace {

const UMaterialInterface* ParentOf(const UMaterialInterface* Material) {
  const auto* Instance = Cast<UMaterialInstance>(Material);
  return Instance ? Instance->GetParent() : nullptr;
}

}  // namespace

bool UMaterialInstanceConstant::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  (void)Context;
  FString ParentPath;
  if (!Json.TryGetStringField("Parent", ParentPath) || ParentPath.empty()) return false;
  UMaterialInterface* Loaded = LoadObject<UMaterialInterface>(ParentPath);
  if (!Loaded) return false;
  // A parent that is still loading is this asset again, through a loop of parents.
  constexpr int kMaxDepth = 64;
  int Depth = 0;
  // Loaded counts as depth 1, so 64 materials above this one pass and a 65th fails. The cap also
  // ends the walk in a loop that does not contain this asset.
  for (const UMaterialInterface* Up = Loaded; Up; Up = ParentOf(Up))
    if (Up == this || ++Depth > kMaxDepth) return false;
  Parent = Loaded;
  kelvo::materials::ReadParameters(Json, Overrides);
  return true;
}
