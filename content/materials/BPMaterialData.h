#pragma once
// The content's custom material ("/Game/UI/MaterialLibrary/BP_MaterialData"):
// a name, the library material it is based on and the parameters it changes.
// Stored form: {"Name": "...", "Parent": "<material row id>", "Parameters": {...}}

#include "engine/core/Name.h"
#include "engine/json/JsonValue.h"
#include "session/materials/MaterialData.h"

class UBPMaterialData : public UMaterialData {
  KELVO_CLASS(UBPMaterialData, UMaterialData)

 public:
  static void RegisterFunctions(UClass& Class);

  // The id it is stored under.
  FString MaterialID;
  FString Name;
  // The row id of the library material, such as "glTF:Opaque".
  FName Parent;
  // Parameter name -> value, as the material editor writes them.
  FJsonObject Parameters;

 private:
  // The content's implementations of UMaterialData's events.
  void OnDuplicateFromMaterial(UMaterialData* InMaterial, FString InMatID);
  FString OnGetMaterialName() const;
  void OnLoad(FString InMatID, const USerializer* Serializer);
  void OnSave(USerializer* Serializer);
};
