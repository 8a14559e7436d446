// The hub's sessions: named snapshots of the working state (model, scene, HDR
// row, light rig, animation and camera) that the user returns to; and two
// operations on the user level that the same screens use.

#include <utility>
#include <vector>

#include "engine/core/Guid.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"
#include "session/services/KelvoSubject.h"
#include "session/Serializer.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoObjectInterface.h"
#include "session/presets/KelvoPresetBase.h"

namespace {

// The camera preset a session keeps for its view.
const FString SessionCamPresetId = "SessionCamPreset";

void SetSessionCameraValues(UCameraPreset& Preset, std::vector<float> Values, bool bSmartOrigin, bool bAutoFocus) {
  // The preset carries the same text as its name and as its key in the session's map.
  Preset.Name = SessionCamPresetId;
  Preset.bUserDefined = true;
  Preset.Values = std::move(Values);
  Preset.bSmartOrigin = bSmartOrigin;
  Preset.bAutoFocus = bAutoFocus;
}

}  // namespace

void UKelvoSubsystem::RegisterSessionFunctions(UClass& Class) {
  Class.AddMemberFunction("CreateNewSession", &UKelvoSubsystem::CreateNewSession);
  Class.AddMemberFunction("UpdateSession", &UKelvoSubsystem::UpdateSession);
  Class.AddMemberFunction("UpdateSessionModel", &UKelvoSubsystem::UpdateSessionModel);
  Class.AddMemberFunction("LoadSession", &UKelvoSubsystem::LoadSession);
  Class.AddMemberFunction("LoadSessionCameraPreset", &UKelvoSubsystem::LoadSessionCameraPreset);
  Class.AddMemberFunction("DeleteSession", &UKelvoSubsystem::DeleteSession);
  Class.AddMemberFunction("GetSessionFromID", &UKelvoSubsystem::GetSessionFromID);
  Class.AddMemberFunction("GetSessions", &UKelvoSubsystem::GetSessions);
  Class.AddMemberFunction("RemoveUserPresets", &UKelvoSubsystem::RemoveUserPresets);
  Class.AddMemberFunction("SaveSceneSettings", &UKelvoSubsystem::SaveSceneSettings);
}

// Writes the working state over an existing session or into a new one. The name is left alone, so
// UpdateSession keeps the one the user gave.
void UKelvoSubsystem::TakeSessionSnapshot(FKelvoSettings& Session) {
  Session.ModelFile = GetSubjectModelFileName();
  Session.CurrentScene = CurrentSceneRowName;
  // An unset light rig is stored as an empty id, not left unset; the animation below is treated
  // the same way.
  Session.CurrentLightRig = GetCompositedSettings().CurrentLightRig.value_or(FString());
  Session.CurrentHDR = CurrentHdrRowID;
  Session.CurrentAnimation = GetCompositedSettings().CurrentAnimation.value_or(FString());

  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  std::vector<float> Values = GetCurrentCameraSettings(bSmartOrigin, bAutoFocus);
  // A session that already has its camera preset keeps that object and only gets new values. A
  // missing or no longer valid one is replaced under the same key.
  UCameraPreset* Preset = Session.CameraPresets.FindRef(SessionCamPresetId);
  if (!::IsValid(Preset)) {
    Preset = NewObject<UCameraPreset>(this);
    Session.CameraPresets.Add(SessionCamPresetId, Preset);
  }
  SetSessionCameraValues(*Preset, std::move(Values), bSmartOrigin, bAutoFocus);
}

FString UKelvoSubsystem::CreateNewSession(FString InSessionName) {
  if (InSessionName.empty()) return FString();
  FKelvoSettings Session;
  TakeSessionSnapshot(Session);
  Session.Name = std::move(InSessionName);
  // Sessions are keyed by a fresh id and not by name, so two of them may share a name.
  FString Id = FGuid::NewGuid().ToString(EGuidFormats::Digits);
  Sessions.Add(Id, std::move(Session));
  OnSettingsChanged.Broadcast();
  return Id;
}

void UKelvoSubsystem::UpdateSession(FString InSessionID) {
  FKelvoSettings* Session = Sessions.Find(InSessionID);
  if (!Session) return;
  TakeSessionSnapshot(*Session);
  OnSettingsChanged.Broadcast();
}

void UKelvoSubsystem::UpdateSessionModel(FString InSessionID, FString InModelFileName) {
  FKelvoSettings* Session = Sessions.Find(InSessionID);
  if (!Session) return;
  // Changes the model alone; the scene, camera and the rest of the snapshot stay as they were
  // taken.
  Session->ModelFile = std::move(InModelFileName);
  OnSettingsChanged.Broadcast();
}

bool UKelvoSubsystem::DeleteSession(FString InSessionID) {
  const bool bRemoved = Sessions.Remove(InSessionID) > 0;
  // Sent for an unknown id as well, so listeners cannot conclude from the event that a session is
  // gone; the result tells that.
  OnSettingsChanged.Broadcast();
  return bRemoved;
}

FKelvoSettings UKelvoSubsystem::GetSessionFromID(FString InSessionID) const {
  const FKelvoSettings* Session = Sessions.Find(InSessionID);
  // An unknown id gives default settings, not an error. A found session is returned as a copy,
  // though its preset pointers still lead to the hub's objects.
  return Session ? *Session : FKelvoSettings();
}

// Lays the session over the user level. The camera follows separately through
// LoadSessionCameraPreset, for which the id is kept as pending.
void UKelvoSubsystem::LoadSession(FString InSessionID) {
  const FKelvoSettings* Session = Sessions.Find(InSessionID);
  if (!Session) return;
  // Emptying the presets on this copy leaves the stored session with its camera, which
  // LoadSessionCameraPreset still has to find.
  FKelvoSettings Overlay = *Session;
  // The camera is applied once the session's scene is shown, not kept by the user level.
  Overlay.CameraPresets.Empty();
  AccessLevel(ESettingsLevelEnum::SL_User) += Overlay;
  // Set before the settings are composed, so that it is already in place if composing them brings
  // in the session's scene.
  PendingSessionCameraPresetID = std::move(InSessionID);
  CompositeSettings();
}

void UKelvoSubsystem::LoadSessionCameraPreset(FString InSessionID) {
  const FKelvoSettings* Session = Sessions.Find(InSessionID);
  // An unknown session and a session without a camera preset both end here as null, and the view
  // stays as it is.
  const UCameraPreset* Preset = Session ? Session->CameraPresets.FindRef(SessionCamPresetId) : nullptr;
  if (!::IsValid(Preset)) return;
  const APlayerController* Controller = UGameplayStatics::GetPlayerController(CachedGameWorld.Get(), 0);
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  // With no pawn to move, the call has no effect and the session is unchanged, so it can be made
  // again later.
  if (!Pawn) return;
  // The application's pawn answers this event; other pawns do not have it.
  Pawn->CallFunctionByName<void(const std::vector<float>&, bool, bool, bool)>(
      "SetCameraPresetValues", Preset->Values, Preset->bSmartOrigin, true, Preset->bAutoFocus);
}

// Edits the user level only. It neither composes the levels nor raises OnSettingsChanged.
void UKelvoSubsystem::RemoveUserPresets(EKelvoPresetType InPresetType, const std::vector<FString>& InPresetIDs) {
  if (InPresetIDs.empty()) return;
  FKelvoSettings& User = AccessLevel(ESettingsLevelEnum::SL_User);
  // An unset current id counts as the empty one.
  const auto ClearIfCurrent = [](TOptional<FString>& Current, const FString& Id) {
    // Case is ignored: removing "Rig1" also clears a current id of "rig1". Without this the user
    // level would go on pointing at a preset it no longer holds. The id becomes empty, not unset.
    if (kelvo::str::EqualsIgnoreCase(Id, Current.value_or(FString()))) Current = FString();
  };
  for (const FString& Id : InPresetIDs) {
    switch (InPresetType) {
      case EKelvoPresetType::ViewPreset:
        // No current id is kept here for view presets, so there is nothing more to clear.
        User.CameraPresets.Remove(Id);
        break;
      case EKelvoPresetType::AnimPreset:
        User.Animations.Remove(Id);
        ClearIfCurrent(User.CurrentAnimation, Id);
        break;
      case EKelvoPresetType::LightRigPreset:
        User.LightRigs.Remove(Id);
        ClearIfCurrent(User.CurrentLightRig, Id);
        break;
    }
  }
}

void UKelvoSubsystem::SaveSceneSettings() {
  ALevelScriptActor* Script = ::IsValid(CurrentSceneLevel) ? CurrentSceneLevel->GetLevelScriptActor() : nullptr;
  // A scene without a Save function has nothing to add, and its stored settings stay untouched.
  if (!Script || !Script->ImplementsFunction("Save")) return;
  auto* Serializer = NewObject<USerializer>(this);
  // The full row id, under which SaveUserSettings later looks the settings up.
  const FString Key = CurrentSceneRowName.ToString();
  // Members the script does not write survive.
  if (const FJsonObject* Stored = AccessLevel(ESettingsLevelEnum::SL_User).Scenes.Find(Key))
    Serializer->SetRootObject(Stored->Clone());
  // The script writes onto a clone, so when it reports failure the stored settings are still the
  // old ones. With A and B stored and only B written, the result holds the old A and the new B.
  if (IKelvoObjectInterface::Execute_Save(Script, Serializer))
    AccessLevel(ESettingsLevelEnum::SL_User).Scenes.Add(Key, *Serializer->GetRootObject());
  // Only now, after the root object has been copied into the user level, is the serializer no
  // longer needed.
  Serializer->MarkAsGarbage();
}
