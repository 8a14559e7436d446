#include "session/materials/MaterialData.h"

#include <optional>

KELVO_IMPLEMENT_CLASS(UMaterialData, "MaterialData", "/Script/KELVO")

// These members are not registered by name: the names belong to the content's
// implementations, which the calls below find on the object's class.

void UMaterialData::DuplicateFromMaterial(UMaterialData* InMaterial, FString InMatID) {
  CallFunctionByName<void(UMaterialData*, FString)>("DuplicateFromMaterial", InMaterial, std::move(InMatID));
}

UObject* UMaterialData::GetMaterialCapture() const {
  // The event table hands implementations a mutable object; const events of
  // the content do not change it.
  return const_cast<UMaterialData*>(this)->CallFunctionByName<UObject*()>("GetMaterialCapture").value_or(nullptr);
}

FString UMaterialData::GetMaterialName() const {
  return const_cast<UMaterialData*>(this)->CallFunctionByName<FString()>("GetMaterialName").value_or(FString());
}

void UMaterialData::Load(FString InMatID, const USerializer* Serializer) {
  CallFunctionByName<void(FString, const USerializer*)>("Load", std::move(InMatID), Serializer);
}

void UMaterialData::Save(USerializer* Serializer) { CallFunctionByName<void(USerializer*)>("Save", Serializer); }
