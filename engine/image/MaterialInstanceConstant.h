#pragma once
// A constant material instance: a parent material with some parameters set
// once, in its asset file.
// Asset JSON: {"Class": "MaterialInstanceConstant", "Parent": "/Game/M_Base.M_Base",
//   "ScalarParameters": {...}, "VectorParameters": {...}, "TextureParameters": {...}}
// (the groups as a material's). What it does not set comes from the parent.

#include "engine/image/Material.h"

class UMaterialInstanceConstant : public UMaterialInterface, public IJsonAsset {
  KELVO_CLASS(UMaterialInstanceConstant, UMaterialInterface)

 public:
  // Refuses an asset without a loadable parent, or whose parents lead back to it.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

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

 private:
  UMaterialInterface* Parent = nullptr;
  FMaterialParameters Overrides;
};
