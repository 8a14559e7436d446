/*
 * Reads and writes one mesh's section materials, pairing element i of the stored array with entry
 * i of the list, and leaves the contents of each element to the section itself.
 */
#include "model/colorways/MeshMaterialList.h"

#include <algorithm>

#include "model/colorways/Colorway.h"
#include "model/colorways/ColorwayFile.h"
#include "model/colorways/SectionMaterial.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UMeshMaterialList, "MeshMaterialList", "/Script/KELVO")

void UMeshMaterialList::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetColorway", &UMeshMaterialList::GetColorway);
}

UColorway* UMeshMaterialList::GetColorway() const { return GetTypedOuter<UColorway>(); }

void UMeshMaterialList::Load(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->ReadString("MeshName", MeshName);
  const std::vector<TSharedPtr<FJsonValue>>* Sections = Serializer->ReadArray("Sections");
  if (!Sections) return;
  const std::size_t Count = std::min(Sections->size(), kelvo::colorways::MaxStoredSections);
  for (std::size_t i = 0; i < Count; ++i) {
    const TSharedPtr<FJsonValue>& Element = (*Sections)[i];
    FSerializerScope Scope(*Serializer, Element ? Element->AsObject() : nullptr);
    // Existing entries are loaded in place; a missing one is made with this list as its outer,
    // which the section needs to reach its subject. With two entries and three stored elements, 0
    // and 1 are reused and 2 is made.
    if (i >= SectionMaterials.size()) SectionMaterials.push_back(NewObject<USectionMaterial>(this));
    if (USectionMaterial* Section = SectionMaterials[i]) Section->Load(Serializer);
  }
}

void UMeshMaterialList::Save(USerializer* Serializer) const {
  if (!Serializer) return;
  Serializer->WriteString("MeshName", MeshName);
  FSerializerArrayScope Sections(*Serializer, "Sections");
  for (const USectionMaterial* Section : SectionMaterials) {
    // The element is opened even for a null entry, so that later sections keep their index.
    FSerializerScope Element(Sections);
    if (Section) Section->Save(Serializer);
  }
}
