// The hub's camera-preset operations and the registration of the preset and
// animation functions that the content calls by name.

#include <optional>

#include "engine/core/Guid.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"
#include "session/services/KelvoSubject.h"
#include "session/presets/CameraPreset.h"

// Registers the camera-preset and animation functions by name, and creates, deletes, updates and
// reads camera presets. A preset is a list of camera values with two flags, kept under an id in
// the map of one settings level. Changes go to a level and are followed by CompositeSettings,
// after which the lookups see them in CompositedSettings. The live camera is not stored here:
// GetCurrentCameraSettings asks the player's pawn and controller for it on each call.
void UKelvoSubsystem::RegisterPresetFunctions(UClass& Class) {
  Class.AddMemberFunction("CreateNewCameraPreset", &UKelvoSubsystem::CreateNewCameraPreset);
  Class.AddMemberFunction("DeleteCameraPreset", &UKelvoSubsystem::DeleteCameraPreset);
  Class.AddMemberFunction("GetCameraPreset", &UKelvoSubsystem::GetCameraPreset);
  Class.AddMemberFunction("GetCameraPresets", &UKelvoSubsystem::GetCameraPresets);
  Class.AddMemberFunction("GetCurrentCameraSettings", &UKelvoSubsystem::GetCurrentCameraSettings);
  Class.AddMemberFunction("UpdateCameraPreset", &UKelvoSubsystem::UpdateCameraPreset);
  Class.AddMemberFunction("CreateNewAnimation", &UKelvoSubsystem::CreateNewAnimation);
  Class.AddMemberFunction("DeleteAnimation", &UKelvoSubsystem::DeleteAnimation);
  Class.AddMemberFunction("GetAnimation", &UKelvoSubsystem::GetAnimation);
  Class.AddMemberFunction("GetAnimations", &UKelvoSubsystem::GetAnimations);
  Class.AddMemberFunction("GetCurrentAnimation", &UKelvoSubsystem::GetCurrentAnimation);
  Class.AddMemberFunction("GetCurrentAnimationID", &UKelvoSubsystem::GetCurrentAnimationID);
  Class.AddMemberFunction("GetCurrentAnimationIndex", &UKelvoSubsystem::GetCurrentAnimationIndex);
  Class.AddMemberFunction("SetCurrentAnimationID", &UKelvoSubsystem::SetCurrentAnimationID);
}

FString UKelvoSubsystem::CreateNewCameraPreset(FString PresetName, std::vector<float> Values,
                                               ESettingsLevelEnum SettingsLevel, bool bSmartOrigin, bool bAutoFocus) {
  UCameraPreset* Preset = NewObject<UCameraPreset>(this);
  Preset->bUserDefined = true;
  Preset->Values = std::move(Values);
  Preset->Name = std::move(PresetName);
  Preset->bSmartOrigin = bSmartOrigin;
  Preset->bAutoFocus = bAutoFocus;
  // This generated id is the map key; the preset's Name is only a field, so two presets may share
  // a name.
  FString Id = FGuid::NewGuid().ToString();
  AccessLevel(SettingsLevel).CameraPresets.Add(Id, Preset);
  CompositeSettings();
  return Id;
}

bool UKelvoSubsystem::DeleteCameraPreset(const FString& PresetName, ESettingsLevelEnum SettingsLevel) {
  // PresetName is used as the map key, so callers must pass the id that CreateNewCameraPreset
  // returned, not the display name. Nothing removed means no composition is needed.
  if (AccessLevel(SettingsLevel).CameraPresets.Remove(PresetName) == 0) return false;
  CompositeSettings();
  return true;
}

UCameraPreset* UKelvoSubsystem::GetCameraPreset(const FString& CameraPresetID) const {
  return GetCompositedSettings().CameraPresets.FindRef(CameraPresetID);
}

TMap<FString, UCameraPreset*> UKelvoSubsystem::GetCameraPresets() const {
  return GetCompositedSettings().CameraPresets;
}

void UKelvoSubsystem::UpdateCameraPreset(const FString& PresetName, std::vector<float> Values, bool bSmartOrigin,
                                         bool bAutoFocus) {
  // Only the user's own presets can change.
  UCameraPreset* Preset = AccessLevel(ESettingsLevelEnum::SL_User).CameraPresets.FindRef(PresetName);
  // The key is again the id. An unknown one, or one found only on another level, ends the call
  // without a change.
  if (!Preset) return;
  // The preset object is edited in place, so whoever already holds its pointer sees the new
  // values. Its Name is kept.
  Preset->Values = std::move(Values);
  Preset->bSmartOrigin = bSmartOrigin;
  Preset->bAutoFocus = bAutoFocus;
  CompositeSettings();
}

std::vector<float> UKelvoSubsystem::GetCurrentCameraSettings(bool& bSmartOrigin, bool& bAutoFocus) const {
  // Both flags are cleared first, so every early way out leaves them defined.
  bSmartOrigin = false;
  bAutoFocus = false;
  if (const IKelvoSubject* Subject = GetSubject()) bSmartOrigin = Subject->GetIsSmartOrigin();
  APlayerController* Controller = UGameplayStatics::GetPlayerController(CachedGameWorld.Get(), 0);
  if (!Controller) return {};
  // Content events of the KELVO pawn and player controller; other classes do not answer them.
  if (APawn* Pawn = Controller->GetPawn()) {
    // The condition asks whether the pawn answered at all, not what it answered; without an answer
    // bAutoFocus stays false.
    if (const std::optional<bool> bFocusing = Pawn->CallFunctionByName<bool()>("GetIsAutoFocusing"))
      bAutoFocus = *bFocusing;
  }
  // A controller that does not answer gives an empty list. Callers must allow for that, as
  // GenerateJobLevelSequence does by setting no keys.
  return Controller->CallFunctionByName<std::vector<float>()>("GetCurrentCameraSettings")
      .value_or(std::vector<float>());
}
