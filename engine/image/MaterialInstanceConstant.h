#pragma once
// A constant material instance: a parent material with some parameters set
// once, in its asset file.
// Asset JSON: {"Class": "MaterialInstanceConstant", "Parent": "/Game/M_Base.M_Base",
//   "ScalarParameters": {...}, "VectorParameters": {...}, "TextureParameters": {...}}
// (the groups as a material's). What it does not set comes from the parent.

#include "engine/image/Material.h"

class UMaterialInstanceConstant : public UMaterialInstance, public IJsonAsset {
  KELVO_CLASS(UMaterialInstanceConstant, UMaterialInstance)

 public:
  // Refuses an asset without a loadable parent, or whose parents lead back to it.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;
};
