/*
 * Dresses an actor's mesh components in a stored set of materials, and copies, loads and saves
 * such sets. Mesh lists are tied to components, and to stored entries, by mesh name without regard
 * to case; within a list, the position of a section is the material slot it fills. Loading only
 * overlays lists that are already there, so a new colourway needs its lists first, for instance
 * from CopyFrom, before Load can have an effect on them.
 */
#include "model/colorways/Colorway.h"

#include "engine/framework/Actor.h"
#include "engine/image/Material.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UColorway, "Colorway", "/Script/KELVO")

void UColorway::RegisterFunctions(UClass& Class) { Class.AddMemberFunction("Apply", &UColorway::Apply); }

void UColorway::Apply(const AActor* Actor) {
  if (!Actor) return;
  const std::vector<UKelvoProceduralMeshComponent*> Meshes = Actor->GetComponents<UKelvoProceduralMeshComponent>();
  for (UMeshMaterialList* List : MeshMaterialLists) {
    if (!List) continue;
    UKelvoProceduralMeshComponent* Mesh = nullptr;
    // The first component whose name matches is taken, even if others share that name.
    for (UKelvoProceduralMeshComponent* Candidate : Meshes)
      if (kelvo::str::EqualsIgnoreCase(Candidate->GetName(), List->MeshName)) {
        Mesh = Candidate;
        break;
      }
    if (!Mesh) continue;
    for (std::size_t i = 0; i < List->SectionMaterials.size(); ++i) {
      USectionMaterial* Section = List->SectionMaterials[i];
      // A null section clears the override of its slot with a null material and does not shift the
      // sections after it.
      Mesh->SetMaterial(static_cast<int32>(i), Section ? Section->GetMaterial() : nullptr);
    }
  }
}

void UColorway::CopyFrom(const UColorway* Source) {
  // Copying from itself has to stop here, because the clear below would empty the very lists being
  // read.
  if (!Source || Source == this) return;
  MeshMaterialLists.clear();
  for (const UMeshMaterialList* SourceList : Source->MeshMaterialLists) {
    if (!SourceList) continue;
    // Each copy is created under its new owner: lists under this colourway, sections under their
    // list.
    auto* List = NewObject<UMeshMaterialList>(this);
    List->MeshName = SourceList->MeshName;
    for (const USectionMaterial* SourceSection : SourceList->SectionMaterials) {
      if (!SourceSection) continue;
      auto* Section = NewObject<USectionMaterial>(List);
      Section->MaterialID = SourceSection->MaterialID;
      Section->OverriddenScalars = SourceSection->OverriddenScalars;
      Section->OverriddenVectors = SourceSection->OverriddenVectors;
      Section->OverriddenTextures = SourceSection->OverriddenTextures;
      List->SectionMaterials.push_back(Section);
    }
    MeshMaterialLists.push_back(List);
  }
}

void UColorway::Load(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->ReadString("Name", Name);
  const std::vector<TSharedPtr<FJsonValue>>* Meshes = Serializer->ReadArray("Meshes");
  // The name has been taken over by now, even when there is no array of meshes.
  if (!Meshes) return;
  for (const TSharedPtr<FJsonValue>& Element : *Meshes) {
    // While the scope lives, reads go to this array element, including those made by the list's
    // own Load.
    FSerializerScope Scope(*Serializer, Element ? Element->AsObject() : nullptr);
    FString MeshName;
    if (!Serializer->ReadString("MeshName", MeshName)) continue;
    for (UMeshMaterialList* List : MeshMaterialLists)
      if (List && kelvo::str::EqualsIgnoreCase(List->MeshName, MeshName)) {
        List->Load(Serializer);
        break;
      }
  }
}

void UColorway::Save(USerializer* Serializer) const {
  if (!Serializer) return;
  Serializer->WriteString("Name", Name);
  FSerializerArrayScope Meshes(*Serializer, "Meshes");
  for (const UMeshMaterialList* List : MeshMaterialLists) {
    if (!List) continue;
    FSerializerScope Element(Meshes);
    List->Save(Serializer);
  }
}
