#pragma once
// UStaticMeshComponent: a primitive drawn with a static mesh and one material
// per element. The render passes of stills and movies draw it (faceted, with
// its first element's material); the interactive views do not.

#include <vector>

#include "engine/framework/PrimitiveComponent.h"

class UMaterialInterface;
class UMaterialInstanceDynamic;
class UStaticMesh;

class UStaticMeshComponent : public UPrimitiveComponent {
  KELVO_CLASS(UStaticMeshComponent, UPrimitiveComponent)

 public:
  // False when the mesh is already this one.
  bool SetStaticMesh(UStaticMesh* NewMesh);
  UStaticMesh* GetStaticMesh() const { return StaticMesh; }

  // Null for an element without its own material.
  UMaterialInterface* GetMaterial(int32 ElementIndex) const;
  // Negative indices are ignored.
  void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
  // An instance of SourceMaterial (or of the element's material when null)
  // made the element's material; null without a material to instance.
  UMaterialInstanceDynamic* CreateDynamicMaterialInstance(int32 ElementIndex, UMaterialInterface* SourceMaterial,
                                                          FName OptionalName = NAME_None);

 private:
  UStaticMesh* StaticMesh = nullptr;
  std::vector<UMaterialInterface*> OverrideMaterials;
};
