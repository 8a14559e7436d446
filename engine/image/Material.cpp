/*
 * Fills material parameter tables from JSON and answers lookups by name. A lookup on a material
 * reads its own Defaults; on an instance it tries Overrides first and then asks Parent, so the
 * call climbs the chain until a table holds the name or the chain ends in false. Scalars, vectors
 * and textures sit in separate tables, so one name may exist in more than one of them.
 */
#include "engine/image/Material.h"

#include "engine/framework/AssetLoading.h"
#include "engine/image/Texture.h"

KELVO_IMPLEMENT_CLASS(UMaterialInterface, "MaterialInterface", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UMaterial, "Material", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UMaterialInstance, "MaterialInstance", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UMaterialInstanceDynamic, "MaterialInstanceDynamic", "/Script/Engine")

bool UMaterialInterface::GetScalarParameterValue(const FName&, float&) const { return false; }
bool UMaterialInterface::GetVectorParameterValue(const FName&, FLinearColor&) const { return false; }
bool UMaterialInterface::GetTextureParameterValue(const FName&, UTexture*&) const { return false; }

namespace {

template <class T>
bool FindIn(const TMap<FName, T>& Map, const FName& Name, T& Out) {
  // Out is written only on a hit. A caller can preset it with a fallback, and a miss in an
  // instance leaves it untouched for the parent's lookup.
  if (const T* Found = Map.Find(Name)) {
    Out = *Found;
    return true;
  }
  return false;
}

}  // namespace

namespace kelvo::materials {

void ReadParameters(const FJsonObject& Json, FMaterialParameters& Out) {
  const TSharedPtr<FJsonObject>* Group = nullptr;
  if (Json.TryGetObjectField("ScalarParameters", Group))
    for (const auto& [Key, Value] : (*Group)->Values) {
      double Number = 0;
      // A refused value adds no entry at all, so an instance still shows its parent's value for
      // that name.
      if (Value && Value->TryGetNumber(Number)) Out.Scalars.Add(FName(Key), static_cast<float>(Number));
    }
  if (Json.TryGetObjectField("VectorParameters", Group))
    for (const auto& [Key, Value] : (*Group)->Values) {
      const std::vector<TSharedPtr<FJsonValue>>* Items = nullptr;
      if (!Value || !Value->TryGetArray(Items) || Items->size() < 3) continue;
      // Alpha starts at 1 because three items are enough: [0.5, 0.2, 0.1] becomes (0.5, 0.2, 0.1,
      // 1). An item that gives no number keeps its default here, and items after the fourth are
      // ignored.
      float Channels[4] = {0, 0, 0, 1};
      for (std::size_t i = 0; i < Items->size() && i < 4; ++i) {
        double Number = 0;
        if ((*Items)[i] && (*Items)[i]->TryGetNumber(Number)) Channels[i] = static_cast<float>(Number);
      }
      Out.Vectors.Add(FName(Key), FLinearColor(Channels[0], Channels[1], Channels[2], Channels[3]));
    }
  if (Json.TryGetObjectField("TextureParameters", Group))
    for (const auto& [Key, Value] : (*Group)->Values) {
      FString Path;
      UTexture* Texture = nullptr;
      if (Value && Value->TryGetString(Path) && !Path.empty()) Texture = LoadObject<UTexture>(Path);
      // Added even when Texture is null. In an instance such an entry hides the parent's texture:
      // the lookup returns true with a null pointer, so callers must test both.
      Out.Textures.Add(FName(Key), Texture);
    }
}

}  // namespace kelvo::materials

// An absent field keeps the member's current value, while an unknown blend mode or shading model
// name fails the load. Defaults is filled last, so it is unchanged on failure.
bool UMaterial::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  (void)Context;
  FString Text;
  if (Json.TryGetStringField("BlendMode", Text)) {
    if (kelvo::str::EqualsIgnoreCase(Text, "Opaque"))
      BlendMode = EBlendMode::BLEND_Opaque;
    else if (kelvo::str::EqualsIgnoreCase(Text, "Masked"))
      BlendMode = EBlendMode::BLEND_Masked;
    else if (kelvo::str::EqualsIgnoreCase(Text, "Translucent"))
      BlendMode = EBlendMode::BLEND_Translucent;
    else
      return false;
  }
  Json.TryGetBoolField("TwoSided", bTwoSided);
  if (Json.TryGetStringField("ShadingModel", Text)) {
    if (kelvo::str::EqualsIgnoreCase(Text, "DefaultLit"))
      ShadingModel = EMaterialShadingModel::MSM_DefaultLit;
    else if (kelvo::str::EqualsIgnoreCase(Text, "Unlit"))
      ShadingModel = EMaterialShadingModel::MSM_Unlit;
    else if (kelvo::str::EqualsIgnoreCase(Text, "SpecularGlossiness"))
      ShadingModel = EMaterialShadingModel::MSM_SpecularGlossiness;
    else
      return false;
  }
  kelvo::materials::ReadParameters(Json, Defaults);
  return true;
}

bool UMaterial::GetScalarParameterValue(const FName& Name, float& Out) const {
  return FindIn(Defaults.Scalars, Name, Out);
}
bool UMaterial::GetVectorParameterValue(const FName& Name, FLinearColor& Out) const {
  return FindIn(Defaults.Vectors, Name, Out);
}
bool UMaterial::GetTextureParameterValue(const FName& Name, UTexture*& Out) const {
  return FindIn(Defaults.Textures, Name, Out);
}

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* Parent, UObject* Outer, FName Name) {
  auto* Instance = NewObject<UMaterialInstanceDynamic>(Outer, Name);
  Instance->Parent = Parent;
  return Instance;
}

bool UMaterialInstance::GetScalarParameterValue(const FName& Name, float& Out) const {
  // The parent is asked only when this instance has no entry. With 0.3 here and 0.5 in the parent
  // the result is 0.3; once the override is cleared it is 0.5.
  return FindIn(Overrides.Scalars, Name, Out) || (Parent && Parent->GetScalarParameterValue(Name, Out));
}
bool UMaterialInstance::GetVectorParameterValue(const FName& Name, FLinearColor& Out) const {
  return FindIn(Overrides.Vectors, Name, Out) || (Parent && Parent->GetVectorParameterValue(Name, Out));
}
bool UMaterialInstance::GetTextureParameterValue(const FName& Name, UTexture*& Out) const {
  return FindIn(Overrides.Textures, Name, Out) || (Parent && Parent->GetTextureParameterValue(Name, Out));
}
