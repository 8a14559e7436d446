#pragma once
// UKelvoLightRig: a named set of studio lights. Inactive, a rig is only its
// stored entries, one JSON object per light; while it is the current rig its
// lights are spawned in the game world and the actors are the authority,
// copied back into the entries by SaveLights.

#include <vector>

#include "engine/core/Name.h"
#include "engine/core/Types.h"
#include "engine/json/JsonValue.h"
#include "engine/object/WeakObjectPtr.h"
#include "session/lights/KelvoLight.h"
#include "session/presets/KelvoPresetBase.h"

class UDataTable;

class UKelvoLightRig : public UKelvoPresetBase {
  KELVO_CLASS(UKelvoLightRig, UKelvoPresetBase)

 public:
  // The asset the light types are read from.
  static constexpr const char* LightTypeTablePath = "/Game/Lights/LightTypeTable";

  UKelvoLightRig();

  static void RegisterFunctions(UClass& Class);

  // Spawns a light of the row's class at the origin and lists it; null when
  // there is no world, no such row or no light class.
  AKelvoLight* SpawnLight(const UObject* WorldContextObject, FName RowName);
  // SpawnLight, then shows the light and lets it collide and tick.
  AKelvoLight* CreateLight(const UObject* WorldContextObject, FName LightTypeTableRowName);
  // Null out of range.
  AKelvoLight* GetLightAt(int32 Index) const;
  // The spawned lights, in the order they were spawned.
  std::vector<AKelvoLight*> GetLights() const;
  // Unlists every occurrence of the light and destroys it, listed or not.
  // The entries keep it until the next SaveLights.
  void RemoveLight(AKelvoLight* Light);

  // Rewrites the entries from the spawned lights. With no lights the entries
  // stay, unless the rig is active and its last light was removed: then the
  // emptied rig is kept as empty.
  void SaveLights();
  // true: spawns one light per entry (entries that cannot spawn are skipped
  // and kept); nothing when already active. false: saves the lights into the
  // entries, then destroys and unlists them.
  void Activate(bool bActivate);
  bool IsActive() const noexcept { return bActive; }

  // "Name", then "Lights" (the entries, after SaveLights).
  void Save(USerializer* Serializer) override;
  // "Name" (plain or per culture); "Lights" replaces the entries when it is
  // an array. Spawns nothing.
  void Load(const USerializer* Serializer) override;

  // Found once, by the first rig constructed; null when the asset is missing.
  static inline const UDataTable* LightTypeTable = nullptr;

  // The stored form: one JSON object per light, in light order.
  std::vector<TSharedPtr<FJsonValue>> LightEntries;

 private:
  void DestroyLight(AKelvoLight* Light) const;

  // Listed, not owned: the lights belong to their world.
  std::vector<TWeakObjectPtr<AKelvoLight>> Lights;
  bool bActive = false;
  // Set when RemoveLight took the last light of the active rig.
  bool bAllLightsRemoved = false;
};
