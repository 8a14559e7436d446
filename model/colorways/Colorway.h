#pragma once
// UColorway: a named variant of the loaded model's materials. It holds one
// mesh material list per mesh component it dresses; applying it sets the
// material slots of the subject's mesh components. Its outer is the subject
// actor.

#include <vector>

#include "engine/core/String.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/Object.h"

class AActor;
class UMeshMaterialList;
class USerializer;

class UColorway : public UObject {
  KELVO_CLASS(UColorway, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // Sets slot i of each matching mesh component to the instance of section i;
  // slots past a list keep their material, lists without a component are
  // skipped. Nothing for a null actor.
  void Apply(const AActor* Actor);

  // Replaces the mesh lists with copies of Source's (names, material ids and
  // overrides; textures are shared). Name, bReadOnly, defaults and instances
  // are not copied. Nothing for null.
  void CopyFrom(const UColorway* Source);

  // Reads "Name" and overlays "Meshes" onto the lists with the same mesh name;
  // stored meshes without a list are ignored.
  void Load(USerializer* Serializer);
  // Writes "Name" and "Meshes" into the serializer's current object.
  void Save(USerializer* Serializer) const;

  // Display name, and the key colourways are found by.
  FString Name;
  // One per mesh component the colourway dresses, in import order.
  std::vector<UMeshMaterialList*> MeshMaterialLists;
  // Only "Embedded" is read-only; read-only colourways are not stored.
  bool bReadOnly = false;
};

using FOnColorwayChanged = TDynamicMulticastDelegate<UColorway*>;
