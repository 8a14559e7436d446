#pragma once
// UMaterialData: a user's custom material, stored by id in the settings
// records. Native code makes no objects of this class itself: the content
// derives its custom-material class from it and implements the events, which
// these members fire by name (doing nothing, or giving an empty result, when
// the content's class does not implement one):
//   "DuplicateFromMaterial"  void(UMaterialData* InMaterial, FString InMatID)
//   "GetMaterialCapture"     UObject*()
//   "GetMaterialName"        FString()
//   "Load"                   void(FString InMatID, const USerializer* Serializer)
//   "Save"                   void(USerializer* Serializer)

#include "engine/object/Object.h"

class USerializer;

class UMaterialData : public UObject {
  KELVO_CLASS(UMaterialData, UObject)

 public:
  // Makes this object a copy of InMaterial under the id InMatID.
  void DuplicateFromMaterial(UMaterialData* InMaterial, FString InMatID);
  UObject* GetMaterialCapture() const;
  FString GetMaterialName() const;
  // From the serializer's current object, as stored under InMatID.
  void Load(FString InMatID, const USerializer* Serializer);
  // Into the serializer's current object.
  void Save(USerializer* Serializer);
};
