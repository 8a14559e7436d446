#pragma once
// Materials: a parent material carries its blend mode, two-sidedness,
// shading model and the default value of each parameter; a dynamic instance
// overrides some of them.
// Asset JSON: {"Class": "Material", "BlendMode": "Opaque", "TwoSided": false,
//   "ShadingModel": "DefaultLit", "ScalarParameters": {"Name": 1.0},
//   "VectorParameters": {"Name": [r, g, b, a]}, "TextureParameters": {"Name": "/Game/T.T" or null}}

#include "engine/core/Map.h"
#include "engine/core/Math.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

class UTexture;

enum class EBlendMode : std::uint8_t { BLEND_Opaque, BLEND_Masked, BLEND_Translucent };
enum class EMaterialShadingModel : std::uint8_t { MSM_DefaultLit, MSM_Unlit, MSM_SpecularGlossiness };

struct FMaterialParameters {
  TMap<FName, float> Scalars;
  TMap<FName, FLinearColor> Vectors;
  TMap<FName, UTexture*> Textures;
};

namespace kelvo::materials {
// The "ScalarParameters", "VectorParameters" and "TextureParameters" groups of
// a material asset; malformed values are skipped.
void ReadParameters(const FJsonObject& Json, FMaterialParameters& Out);
}  // namespace kelvo::materials

class UMaterialInterface : public UObject {
  KELVO_CLASS(UMaterialInterface, UObject)

 public:
  // The parameter's value here or in a parent; false when no material in the chain has it.
  virtual bool GetScalarParameterValue(const FName& Name, float& Out) const;
  virtual bool GetVectorParameterValue(const FName& Name, FLinearColor& Out) const;
  virtual bool GetTextureParameterValue(const FName& Name, UTexture*& Out) const;
  virtual EBlendMode GetBlendMode() const { return EBlendMode::BLEND_Opaque; }
  virtual bool IsTwoSided() const { return false; }
  virtual EMaterialShadingModel GetShadingModel() const { return EMaterialShadingModel::MSM_DefaultLit; }
  // The material at the root of the parent chain.
  virtual const UMaterialInterface* GetBaseMaterial() const { return this; }
};

class UMaterial : public UMaterialInterface, public IJsonAsset {
  KELVO_CLASS(UMaterial, UMaterialInterface)

 public:
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;
  bool GetScalarParameterValue(const FName& Name, float& Out) const override;
  bool GetVectorParameterValue(const FName& Name, FLinearColor& Out) const override;
  bool GetTextureParameterValue(const FName& Name, UTexture*& Out) const override;
  EBlendMode GetBlendMode() const override { return BlendMode; }
  bool IsTwoSided() const override { return bTwoSided; }
  EMaterialShadingModel GetShadingModel() const override { return ShadingModel; }

  EBlendMode BlendMode = EBlendMode::BLEND_Opaque;
  bool bTwoSided = false;
  EMaterialShadingModel ShadingModel = EMaterialShadingModel::MSM_DefaultLit;
  FMaterialParameters Defaults;
};

// A material over a parent: its own parameter values first, then the
// parent's; blend mode, sidedness and shading are the parent's.
class UMaterialInstance : public UMaterialInterface {
  KELVO_CLASS(UMaterialInstance, UMaterialInterface)

 public:
  bool GetScalarParameterValue(const FName& Name, float& Out) const override;
  bool GetVectorParameterValue(const FName& Name, FLinearColor& Out) const override;
  bool GetTextureParameterValue(const FName& Name, UTexture*& Out) const override;
  EBlendMode GetBlendMode() const override { return Parent ? Parent->GetBlendMode() : EBlendMode::BLEND_Opaque; }
  bool IsTwoSided() const override { return Parent && Parent->IsTwoSided(); }
  EMaterialShadingModel GetShadingModel() const override {
    return Parent ? Parent->GetShadingModel() : EMaterialShadingModel::MSM_DefaultLit;
  }
  const UMaterialInterface* GetBaseMaterial() const override { return Parent ? Parent->GetBaseMaterial() : this; }
  UMaterialInterface* GetParent() const { return Parent; }
  const FMaterialParameters& GetOverrides() const { return Overrides; }

 protected:
  UMaterialInterface* Parent = nullptr;
  FMaterialParameters Overrides;
};

class UMaterialInstanceDynamic : public UMaterialInstance {
  KELVO_CLASS(UMaterialInstanceDynamic, UMaterialInstance)

 public:
  static UMaterialInstanceDynamic* Create(UMaterialInterface* Parent, UObject* Outer, FName Name = NAME_None);

  void SetScalarParameterValue(const FName& Name, float Value) { Overrides.Scalars.Add(Name, Value); }
  void SetVectorParameterValue(const FName& Name, const FLinearColor& Value) { Overrides.Vectors.Add(Name, Value); }
  void SetTextureParameterValue(const FName& Name, UTexture* Value) { Overrides.Textures.Add(Name, Value); }
  void ClearParameterValues() { Overrides = FMaterialParameters(); }
};
