#pragma once
// FKelvoSettings: one settings record. Every settings level, the composed
// settings, each saved session and the settings of each render job are one of
// these. An unset field does not give a value: in a level it inherits from the
// level below, in a job it means the value current when the job runs.

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "engine/json/JsonValue.h"

class UKelvoLightRig;
class UKelvoAnimation;
class UCameraPreset;
class UMaterialData;
class UObject;
class USerializer;

// Map keys are ids compared without regard to case. The objects are owned by
// the engine (outer: the hub); a record never destroys them.
struct FKelvoSettings {
  // True except for the user level; never overlaid.
  bool bReadOnly = true;
  TOptional<FString> ModelFile;
  TOptional<FName> CurrentScene;
  TOptional<FName> CurrentHDR;
  // Display name; never overlaid.
  TOptional<FString> Name;
  TMap<FString, UKelvoLightRig*> LightRigs;
  TOptional<FString> CurrentLightRig;
  TOptional<bool> ShowLights;
  TMap<FString, UKelvoAnimation*> Animations;
  TOptional<FString> CurrentAnimation;
  TMap<FString, UCameraPreset*> CameraPresets;
  TMap<FString, UMaterialData*> CustomMaterials;
  // Per-scene data by scene id: the object each scene's level script saved.
  TMap<FString, FJsonObject> Scenes;

  // Nothing set, every map empty.
  FKelvoSettings() = default;
  // The base every composition starts from: empty model file, scene and
  // current ids set to empty, lights shown.
  static FKelvoSettings Neutral();

  FKelvoSettings(const FKelvoSettings&) = default;
  FKelvoSettings& operator=(const FKelvoSettings&) = default;
  // The moved-from record keeps which fields are set and its names, but its
  // strings and maps are left empty.
  FKelvoSettings(FKelvoSettings&& other) noexcept;
  FKelvoSettings& operator=(FKelvoSettings&& other) noexcept;
  ~FKelvoSettings() = default;

  // Overlays a higher level: its set fields replace ours, its map entries are
  // added or replace ours of the same id. Nothing is removed; bReadOnly and
  // Name stay as they are.
  FKelvoSettings& operator+=(const FKelvoSettings& other);

  // JSON form, on the serializer's current object. Reading merges: a missing
  // key leaves the field as it is (Scenes excepted: it is always rebuilt).
  // Outer (may be null) owns the presets and materials the reader makes.
  bool LoadFromSerializer(const USerializer* Serializer, UObject* Outer);
  void WriteToSerializer(USerializer* Serializer) const;
};

// The content class that custom materials are made of.
inline constexpr const char* KelvoMaterialDataClassPath = "/Game/UI/MaterialLibrary/BP_MaterialData.BP_MaterialData_C";
