#pragma once
// UKelvoPresetBase: what camera presets, animations and light rigs share.

#include <cstdint>

#include "engine/core/String.h"
#include "engine/object/Object.h"

class USerializer;

// A kind of preset; picks the settings map a preset operation works on.
enum class EKelvoPresetType : std::uint8_t {
  ViewPreset = 0,
  AnimPreset = 1,
  LightRigPreset = 2,
};

class UKelvoPresetBase : public UObject {
  KELVO_CLASS(UKelvoPresetBase, UObject)

 public:
  // Each preset class reads and writes its own fields on the serializer's current object.
  virtual void Save(USerializer* Serializer) { (void)Serializer; }
  virtual void Load(const USerializer* Serializer) { (void)Serializer; }

  FString Name = "Untitled";
  // The preset belongs to the user: made by the hub's Create operations, or
  // read into the user level.
  bool bUserDefined = false;
};
