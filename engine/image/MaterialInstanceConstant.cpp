#include "engine/image/MaterialInstanceConstant.h"

#include "engine/framework/AssetLoading.h"

KELVO_IMPLEMENT_CLASS(UMaterialInstanceConstant, "MaterialInstanceConstant", "/Script/Engine")

namespace {

const UMaterialInterface* ParentOf(const UMaterialInterface* Material) {
  if (const auto* Constant = Cast<UMaterialInstanceConstant>(Material)) return Constant->GetParent();
  if (const auto* Dynamic = Cast<UMaterialInstanceDynamic>(Material)) return Dynamic->GetParent();
  return nullptr;
}

template <class T>
bool FindIn(const TMap<FName, T>& Map, const FName& Name, T& Out) {
  if (const T* Found = Map.Find(Name)) {
    Out = *Found;
    return true;
  }
  return false;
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
  for (const UMaterialInterface* Up = Loaded; Up; Up = ParentOf(Up))
    if (Up == this || ++Depth > kMaxDepth) return false;
  Parent = Loaded;
  kelvo::materials::ReadParameters(Json, Overrides);
  return true;
}

bool UMaterialInstanceConstant::GetScalarParameterValue(const FName& Name, float& Out) const {
  return FindIn(Overrides.Scalars, Name, Out) || (Parent && Parent->GetScalarParameterValue(Name, Out));
}
bool UMaterialInstanceConstant::GetVectorParameterValue(const FName& Name, FLinearColor& Out) const {
  return FindIn(Overrides.Vectors, Name, Out) || (Parent && Parent->GetVectorParameterValue(Name, Out));
}
bool UMaterialInstanceConstant::GetTextureParameterValue(const FName& Name, UTexture*& Out) const {
  return FindIn(Overrides.Textures, Name, Out) || (Parent && Parent->GetTextureParameterValue(Name, Out));
}
