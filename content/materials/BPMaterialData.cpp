/*
 * Fills a custom material from another material or from a serializer, and writes it back.
 * Parameters are cloned each time they cross between objects, so a later edit here does not reach
 * the stored form.
 */
#include "content/materials/BPMaterialData.h"

#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UBPMaterialData, "BP_MaterialData_C", "/Game/UI/MaterialLibrary/BP_MaterialData")

void UBPMaterialData::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("DuplicateFromMaterial", &UBPMaterialData::OnDuplicateFromMaterial);
  Class.AddMemberFunction("GetMaterialName", &UBPMaterialData::OnGetMaterialName);
  Class.AddMemberFunction("Load", &UBPMaterialData::OnLoad);
  Class.AddMemberFunction("Save", &UBPMaterialData::OnSave);
}

void UBPMaterialData::OnDuplicateFromMaterial(UMaterialData* InMaterial, FString InMatID) {
  // The id is taken before the checks, so a null source, or this material itself, still leaves the
  // new id in place.
  MaterialID = std::move(InMatID);
  if (!IsValid(InMaterial) || InMaterial == this) return;
  if (const auto* Other = Cast<UBPMaterialData>(InMaterial)) {
    Name = Other->Name;
    Parent = Other->Parent;
    // A copy of its own: editing one material leaves the other as it was.
    Parameters = *Other->Parameters.Clone();
  } else {
    // Another kind of material supplies only its name; Parent and Parameters keep their values.
    Name = InMaterial->GetMaterialName();
  }
}

FString UBPMaterialData::OnGetMaterialName() const { return Name; }

void UBPMaterialData::OnLoad(FString InMatID, const USerializer* Serializer) {
  MaterialID = std::move(InMatID);
  if (!Serializer) return;
  Serializer->ReadString("Name", Name);
  Serializer->ReadName("Parent", Parent);
  // Without a stored object the present parameters stay.
  if (const TSharedPtr<FJsonObject> Stored = Serializer->ReadObject("Parameters")) Parameters = *Stored->Clone();
}

void UBPMaterialData::OnSave(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->WriteString("Name", Name);
  Serializer->WriteName("Parent", Parent);
  Serializer->WriteObject("Parameters", Parameters.Clone());
}
