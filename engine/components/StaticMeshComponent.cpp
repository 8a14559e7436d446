/*
 * Holds the mesh pointer and a sparse list of materials, one slot per element. Reads outside the
 * list and empty slots both give null, while writes grow the list. Creating a dynamic instance
 * reads a slot through GetMaterial and stores its result through SetMaterial.
 */
#include "engine/components/StaticMeshComponent.h"

#include "engine/components/StaticMesh.h"
#include "engine/image/Material.h"

KELVO_IMPLEMENT_CLASS(UStaticMeshComponent, "StaticMeshComponent", "/Script/Engine")

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh) {
  if (NewMesh == StaticMesh) return false;
  StaticMesh = NewMesh;
  return true;
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const {
  if (ElementIndex < 0 || static_cast<std::size_t>(ElementIndex) >= OverrideMaterials.size()) return nullptr;
  UMaterialInterface* Material = OverrideMaterials[static_cast<std::size_t>(ElementIndex)];
  // A stored material that is no longer valid reads as an empty slot.
  return IsValid(Material) ? Material : nullptr;
}

void UStaticMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {
  if (ElementIndex < 0) return;
  // Setting element 2 on an empty list makes three slots, with 0 and 1 null.
  if (static_cast<std::size_t>(ElementIndex) >= OverrideMaterials.size())
    OverrideMaterials.resize(static_cast<std::size_t>(ElementIndex) + 1, nullptr);
  OverrideMaterials[static_cast<std::size_t>(ElementIndex)] = Material;
}

UMaterialInstanceDynamic* UStaticMeshComponent::CreateDynamicMaterialInstance(int32 ElementIndex,
                                                                              UMaterialInterface* SourceMaterial,
                                                                              FName OptionalName) {
  if (ElementIndex < 0) return nullptr;
  // Without a valid source the element's current material becomes the parent, so repeated calls
  // with null chain instance upon instance.
  UMaterialInterface* Parent = IsValid(SourceMaterial) ? SourceMaterial : GetMaterial(ElementIndex);
  if (!Parent) return nullptr;
  UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Parent, this, std::move(OptionalName));
  if (Instance) SetMaterial(ElementIndex, Instance);
  return Instance;
}
