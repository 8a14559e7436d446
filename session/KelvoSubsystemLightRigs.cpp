// The hub's light-rig operations.

#include "engine/core/Guid.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/KelvoLightRig.h"

// Creates, deletes, selects and looks up light rigs, which live in a map from id to rig on each
// settings level. The changing methods edit one level and then call CompositeSettings, while the
// getters read CompositedSettings, so an edit without that call would stay invisible to them. Ids
// compare without regard to case.
void UKelvoSubsystem::RegisterLightRigFunctions(UClass& Class) {
  Class.AddMemberFunction("CreateNewLightRig", &UKelvoSubsystem::CreateNewLightRig);
  Class.AddMemberFunction("DeleteLightRig", &UKelvoSubsystem::DeleteLightRig);
  Class.AddMemberFunction("GetLightRig", &UKelvoSubsystem::GetLightRig);
  Class.AddMemberFunction("GetLightRigs", &UKelvoSubsystem::GetLightRigs);
  Class.AddMemberFunction("GetCurrentLightRig", &UKelvoSubsystem::GetCurrentLightRig);
  Class.AddMemberFunction("GetCurrentLightRigID", &UKelvoSubsystem::GetCurrentLightRigID);
  Class.AddMemberFunction("GetCurrentLightRigIndex", &UKelvoSubsystem::GetCurrentLightRigIndex);
  Class.AddMemberFunction("SetCurrentLightRigID", &UKelvoSubsystem::SetCurrentLightRigID);
}

UKelvoLightRig* UKelvoSubsystem::CreateNewLightRig(ESettingsLevelEnum SettingsLevel) {
  UKelvoLightRig* LightRig = NewObject<UKelvoLightRig>(this);
  LightRig->bUserDefined = true;
  const FString Id = FGuid::NewGuid().ToString(EGuidFormats::Digits);
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  Level.LightRigs.Add(Id, LightRig);
  // The rig is added and made current before the one composition below, so the composition never
  // meets a current id whose rig is not there yet.
  Level.CurrentLightRig = Id;
  CompositeSettings();
  return LightRig;
}

void UKelvoSubsystem::DeleteLightRig(UKelvoLightRig* LightRig, ESettingsLevelEnum SettingsLevel) {
  if (!LightRig) return;
  FString Id;
  for (const auto& [Key, Value] : GetCompositedSettings().LightRigs) {
    if (Value == LightRig) {
      Id = Key;
      break;
    }
  }
  if (Id.empty()) return;
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  Level.LightRigs.Remove(Id);
  // Ids compare without regard to case, as the maps' keys do.
  if (kelvo::str::EqualsIgnoreCase(Level.CurrentLightRig.value_or(FString()), Id)) Level.CurrentLightRig = FString();
  // The rig itself stays; the composition deactivates it when it was current.
  CompositeSettings();
}

UKelvoLightRig* UKelvoSubsystem::GetLightRig(const FString& LightRigID) const {
  return GetCompositedSettings().LightRigs.FindRef(LightRigID);
}

TMap<FString, UKelvoLightRig*> UKelvoSubsystem::GetLightRigs() const { return GetCompositedSettings().LightRigs; }

FString UKelvoSubsystem::GetCurrentLightRigID() const {
  return GetCompositedSettings().CurrentLightRig.value_or(FString());
}

std::int32_t UKelvoSubsystem::GetCurrentLightRigIndex() const {
  const FString Current = GetCurrentLightRigID();
  std::int32_t Index = 0;
  for (const auto& Entry : GetCompositedSettings().LightRigs) {
    if (kelvo::str::EqualsIgnoreCase(Entry.first, Current)) return Index;
    ++Index;
  }
  return -1;
}

void UKelvoSubsystem::SetCurrentLightRigID(FString LightRigID, ESettingsLevelEnum SettingsLevel) {
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  // The test looks at this level's own choice, not the composed one. An unset choice counts as
  // different from every id, so it is written and composed.
  if (Level.CurrentLightRig && kelvo::str::EqualsIgnoreCase(*Level.CurrentLightRig, LightRigID)) return;
  Level.CurrentLightRig = std::move(LightRigID);
  CompositeSettings();
}
