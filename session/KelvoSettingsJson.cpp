/*
 * Converts a settings record to and from JSON on the serializer's current object. Both directions
 * walk the fields under the same keys, and nested scopes make each map entry current while its own
 * object loads or saves itself. Presets do this through their C++ methods, while materials are
 * made from a content class and called by function name. Scenes are only read here; the writer
 * leaves them out.
 */
#include "engine/object/Class.h"
#include "session/KelvoSettings.h"
#include "session/Serializer.h"
#include "session/materials/MaterialData.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/presets/KelvoLightRig.h"

namespace {

// Reads an object of presets, id -> preset object, into a new map that
// replaces the old one. Absent, null or non-object fields keep the map.
template <class TPreset>
void ReadPresetMap(const USerializer& Serializer, const FString& Key, UObject* Outer, bool bUserDefined,
                   TMap<FString, TPreset*>& Map) {
  const TSharedPtr<FJsonObject> Object = Serializer.ReadObject(Key);
  // An empty object gets past this check and replaces the map with an empty one; only a field that
  // gives no object keeps it.
  if (!Object) return;
  TMap<FString, TPreset*> Presets;
  for (const auto& [Id, Value] : Object->Values) {
    const TSharedPtr<FJsonObject>* Member = nullptr;
    // One entry that is not an object is skipped without losing the rest.
    if (!Value || !Value->TryGetObject(Member)) continue;
    TPreset* Preset = NewObject<TPreset>(Outer);
    Preset->bUserDefined = bUserDefined;
    // Lives for one pass of the loop, so each preset reads its own entry and the next starts from
    // the outer object again.
    FSerializerScope Scope(Serializer, *Member);
    Preset->Load(&Serializer);
    Presets.Add(Id, Preset);
  }
  // The presets that were in the map are dropped from it, not destroyed: the engine owns them.
  Map = std::move(Presets);
}

void ReadMaterials(const USerializer& Serializer, UObject* Outer, TMap<FString, UMaterialData*>& Map) {
  const TSharedPtr<FJsonObject> Object = Serializer.ReadObject("Materials");
  if (!Object) return;
  UClass* MaterialClass = FClassRegistry::Get().FindByPath(KelvoMaterialDataClassPath);
  TMap<FString, UMaterialData*> Materials;
  for (const auto& [Id, Value] : Object->Values) {
    const TSharedPtr<FJsonObject>* Member = nullptr;
    if (!Value || !Value->TryGetObject(Member)) continue;
    // The class is found by path at run time and must derive from UMaterialData for the pointer
    // below to be valid. Without such a class every entry is skipped and the map ends up empty.
    if (!MaterialClass || !MaterialClass->IsChildOf(UMaterialData::StaticClass())) continue;
    UMaterialData* Material = NewObject<UMaterialData>(Outer, MaterialClass);
    if (!Material) continue;
    FSerializerScope Scope(Serializer, *Member);
    // The name and signature must match the function on the material's class. Unlike a preset, a
    // material is also told its id.
    Material->CallFunctionByName<void(FString, const USerializer*)>("Load", Id, &Serializer);
    Materials.Add(Id, Material);
  }
  Map = std::move(Materials);
}

// Writes id -> saved object, or null for an empty map; null entries are skipped.
template <class TObject, class FSave>
void WriteObjectMap(USerializer& Serializer, const FString& Key, const TMap<FString, TObject*>& Map, FSave&& Save) {
  // Null reads back as "keep the map", so loading this into a record that already has entries does
  // not clear them.
  if (Map.IsEmpty()) {
    Serializer.WriteNull(Key);
    return;
  }
  FSerializerScope MapScope(Serializer, Key);
  for (const auto& [Id, Object] : Map) {
    // Tested before the entry's scope opens, so a skipped id never becomes the current object.
    if (!Object) continue;
    FSerializerScope EntryScope(Serializer, Id);
    Save(*Object);
  }
}

}  // namespace

// The result is true on every path, also for a null serializer, which leaves the record untouched.
bool FKelvoSettings::LoadFromSerializer(const USerializer* Serializer, UObject* Outer) {
  if (!Serializer) return true;
  Serializer->ReadString("ModelFile", ModelFile);
  Serializer->ReadString("Name", Name);

  Scenes.Empty();
  if (const TSharedPtr<FJsonObject> SceneObject = Serializer->ReadObject("Scenes")) {
    for (const auto& [SceneId, Value] : SceneObject->Values) {
      const TSharedPtr<FJsonObject>* Member = nullptr;
      const TSharedPtr<FJsonObject>* SceneSettings = nullptr;
      // Only the inner object is kept: from {"A": {"Settings": {"x": 1}}} scene A gets {"x": 1}. A
      // scene without a "Settings" object is skipped.
      if (!Value || !Value->TryGetObject(Member) || !(*Member)->TryGetObjectField("Settings", SceneSettings)) continue;
      // Cloned so that the record holds its own object rather than sharing the one in the
      // serializer's JSON.
      Scenes.Add(SceneId, *(*SceneSettings)->Clone());
    }
  }

  Serializer->ReadName("CurrentScene", CurrentScene);
  Serializer->ReadName("CurrentHDR", CurrentHDR);
  // bReadOnly is not read from the JSON, so the caller must set it before loading. At its default
  // of true, the presets are marked as not user defined.
  const bool bUserDefined = !bReadOnly;
  ReadPresetMap(*Serializer, "LightRigs", Outer, bUserDefined, LightRigs);
  Serializer->ReadString("CurrentLightRig", CurrentLightRig);
  Serializer->ReadBool("ShowLights", ShowLights);
  ReadPresetMap(*Serializer, "Animations", Outer, bUserDefined, Animations);
  Serializer->ReadString("CurrentAnimation", CurrentAnimation);
  ReadPresetMap(*Serializer, "CameraPresets", Outer, bUserDefined, CameraPresets);
  ReadMaterials(*Serializer, Outer, CustomMaterials);
  return true;
}

void FKelvoSettings::WriteToSerializer(USerializer* Serializer) const {
  if (!Serializer) return;
  if (ModelFile)
    Serializer->WriteString("ModelFile", *ModelFile);
  else
    Serializer->WriteNull("ModelFile");
  if (Name)
    Serializer->WriteString("Name", *Name);
  else
    Serializer->WriteNull("Name");
  // From here on an unset single field is left out, where the two above are written as null.
  if (CurrentScene) Serializer->WriteName("CurrentScene", *CurrentScene);
  if (CurrentHDR) Serializer->WriteName("CurrentHDR", *CurrentHDR);
  // One function serves all three preset maps through their common base. It takes a non-const
  // reference because the maps of this const record still point to mutable objects.
  const auto SavePreset = [Serializer](UKelvoPresetBase& Preset) { Preset.Save(Serializer); };
  WriteObjectMap(*Serializer, "LightRigs", LightRigs, SavePreset);
  if (CurrentLightRig) Serializer->WriteString("CurrentLightRig", *CurrentLightRig);
  if (ShowLights) Serializer->WriteBool("ShowLights", *ShowLights);
  WriteObjectMap(*Serializer, "Animations", Animations, SavePreset);
  if (CurrentAnimation) Serializer->WriteString("CurrentAnimation", *CurrentAnimation);
  WriteObjectMap(*Serializer, "CameraPresets", CameraPresets, SavePreset);
  // The key differs from the field's name and must stay the one ReadMaterials uses.
  WriteObjectMap(*Serializer, "Materials", CustomMaterials, [Serializer](UMaterialData& Material) {
    Material.CallFunctionByName<void(USerializer*)>("Save", Serializer);
  });
}
