#pragma once
// UMeshMaterialList: what one mesh component shows in one colourway: entry i
// dresses material slot i. Its outer is the colourway.

#include <vector>

#include "engine/core/String.h"
#include "engine/object/Object.h"

class UColorway;
class USectionMaterial;
class USerializer;

class UMeshMaterialList : public UObject {
  KELVO_CLASS(UMeshMaterialList, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // The nearest outer that is a colourway, or null.
  UColorway* GetColorway() const;

  // Reads "MeshName" and "Sections"; stored sections past the list become new
  // section materials.
  void Load(USerializer* Serializer);
  // Writes "MeshName" and "Sections" into the serializer's current object.
  void Save(USerializer* Serializer) const;

  // Object name of the mesh component this list dresses; matched ignoring case.
  FString MeshName;
  // May be shorter than the component's slot list.
  std::vector<USectionMaterial*> SectionMaterials;
};
