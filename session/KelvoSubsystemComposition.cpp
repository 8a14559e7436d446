// The hub's settings composition: the five levels overlaid into one record,
// which then drives the light rig, the HDR row and the streamed scene level,
// and the scene-loaded step that hands the scene's script its settings.

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/Volume.h"
#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"
#include "session/services/KelvoSubject.h"
#include "session/services/SubjectMaterials.h"
#include "session/Serializer.h"
#include "session/presets/KelvoLightRig.h"
#include "session/presets/KelvoObjectInterface.h"
#include "session/scenes/KelvoSceneInterface.h"

namespace {

// The HDR row shown when the composed one is not among the rows.
const FName& FallbackHdrRowId() {
  static const FName Id("SceneHDR:Grey");
  return Id;
}

// A scene script without a maximum volume measures the scene as this box.
constexpr FVector DefaultMaxVolumeOrigin{0, 0, 200};
constexpr FVector DefaultMaxVolumeExtent{200, 200, 200};

}  // namespace

void UKelvoSubsystem::RegisterCompositionFunctions(UClass& Class) {
  Class.AddMemberFunction("SetCurrentScene", &UKelvoSubsystem::SetCurrentScene);
  Class.AddMemberFunction("SetCurrentKelvoSettings", &UKelvoSubsystem::SetCurrentKelvoSettings);
  Class.AddMemberFunction("SetCurrentSubject", &UKelvoSubsystem::SetCurrentSubject);
}

void UKelvoSubsystem::CompositeSettings() {
  // An unattended run applies nothing until it has started its jobs, and
  // keeps its one-shot values (the command line, the settings file's
  // scalars) for the composition that does: used up unapplied, a
  // -ModelFile= or a top-level "ModelFile" would leave an empty studio.
  const bool bApplies = !RunMode.IsAutomated() || bAutomatedRenderingStarted;
  SettingsLevels.Recompose(bApplies);
  if (!bApplies) return;

  ApplyComposedLightRig();
  CurrentModelFileName = GetCompositedSettings().ModelFile.value_or(FString());
  ApplyComposedHdr();
  ApplyComposedScene();
  SaveUserSettingsToFirebase();
  OnSettingsChanged.Broadcast();
}

void UKelvoSubsystem::ApplyComposedLightRig() {
  UKelvoLightRig* NewRig = GetCompositedSettings().CurrentLightRig
                               ? GetCompositedSettings().LightRigs.FindRef(*GetCompositedSettings().CurrentLightRig)
                               : nullptr;
  if (!::IsValid(NewRig)) NewRig = nullptr;
  if (!NewRig && GetCompositedSettings().CurrentLightRig && !GetCompositedSettings().CurrentLightRig->empty() &&
      NewRig != CurrentLightRig)
    KELVO_LOG(LogKelvo, Warning, "No light rig '%s': the studio is lit without a rig",
              GetCompositedSettings().CurrentLightRig->c_str());
  if (NewRig == CurrentLightRig) return;
  if (::IsValid(CurrentLightRig)) {
    UObject* Selected = SelectedObject.Get();
    const std::vector<AKelvoLight*> Lights = CurrentLightRig->GetLights();
    if (Selected && std::find(Lights.begin(), Lights.end(), Selected) != Lights.end()) {
      SelectedObject.Reset();
      OnSelectedObjectChanged.Broadcast(Selected, nullptr);
    }
    // Stores the lights into the rig's entries, then takes them out of the world.
    CurrentLightRig->Activate(false);
  }
  CurrentLightRig = NewRig;
  // A rig that is not the user's own cannot be edited.
  if (Mode == EKelvoModeEnum::Mode_LightRigEditor && (!NewRig || !NewRig->bUserDefined)) {
    Mode = EKelvoModeEnum::Mode_Default;
    SaveUserSettingsToFirebase();
    OnModeChanged.Broadcast(EKelvoModeEnum::Mode_LightRigEditor, EKelvoModeEnum::Mode_Default);
  }
  if (NewRig) NewRig->Activate(true);
}

void UKelvoSubsystem::ApplyComposedHdr() {
  CurrentHdrRowID = GetCompositedSettings().CurrentHDR.value_or(NAME_None);
  if (GetHDRIRows().Contains(CurrentHdrRowID)) return;
  // The pack may simply not be mounted yet, so the user's own choice stays
  // in the user level; only what is shown now falls back.
  if (!CurrentHdrRowID.IsNone() && CurrentHdrRowID != FallbackHdrRowId())
    KELVO_LOG(LogKelvo, Warning, "No HDR row '%s' for this user: the view shows '%s' instead",
              CurrentHdrRowID.ToString().c_str(), FallbackHdrRowId().ToString().c_str());
  CurrentHdrRowID = FallbackHdrRowId();
  SettingsLevels.ShowHdr(CurrentHdrRowID);
}

void UKelvoSubsystem::ApplyComposedScene() {
  const TMap<FName, FSceneRow> Rows = GetSceneRows();
  const FName Wanted = GetCompositedSettings().CurrentScene.value_or(NAME_None);
  const bool bLevelLoaded = ::IsValid(CurrentSceneLevel);
  if (Wanted != CurrentSceneRowName) {
    if (const FSceneRow* Row = Rows.Find(Wanted)) {
      ApplySceneRow(*Rows.FindKey(Wanted), *Row);
      return;
    }
  }
  if (Wanted != CurrentSceneRowName && !Wanted.IsNone())
    KELVO_LOG(LogKelvo, Warning, "No scene '%s' for this user: %s", Wanted.ToString().c_str(),
              bLevelLoaded ? "the loaded scene stays" : "the first scene is shown");
  if (bLevelLoaded) {
    // An unknown scene keeps the loaded one; as with the HDR row, the user
    // level keeps the choice for when its pack is there.
    SettingsLevels.ShowScene(CurrentSceneRowName);
    OnSceneLoaded();
    return;
  }
  const std::vector<FName> Ids = Rows.GetKeys();
  if (Ids.empty()) {
    OnSceneLoaded();
    return;
  }
  SettingsLevels.ShowScene(Ids.front());
  ApplySceneRow(Ids.front(), *Rows.Find(Ids.front()));
}

void UKelvoSubsystem::ApplySceneRow(const FName& RowId, const FSceneRow& Row) {
  if (Row.World.IsNull()) {
    OnSceneLoaded();
    return;
  }
  bool bSuccess = false;
  ULevelStreamingDynamic* NewLevel =
      ULevelStreamingDynamic::LoadLevelInstance(this, Row.World.ToSoftObjectPath().GetLongPackageName(),
                                                FVector::ZeroVector(), FRotator::ZeroRotator(), bSuccess);
  if (!bSuccess || !NewLevel) {
    OnSceneLoaded();
    return;
  }
  if (::IsValid(CurrentSceneLevel)) {
    CurrentSceneLevel->OnLevelShown.RemoveAll(this);
    CurrentSceneLevel->SetIsRequestingUnloadAndRemoval(true);
    if (UObject* Previous = SelectedObject.Get()) {
      SelectedObject.Reset();
      OnSelectedObjectChanged.Broadcast(Previous, nullptr);
    }
  }
  CurrentSceneLevel = NewLevel;
  CurrentSceneRowName = RowId;
  // The scene steps run once the engine shows the level, on a later frame.
  NewLevel->OnLevelShown.RemoveAll(this);
  NewLevel->OnLevelShown.AddUObject(this, &UKelvoSubsystem::OnSceneLoaded);
}

void UKelvoSubsystem::OnSceneLoaded() {
  ALevelScriptActor* Script = ::IsValid(CurrentSceneLevel) ? CurrentSceneLevel->GetLevelScriptActor() : nullptr;
  if (Script) {
    const FJsonObject* SceneSettings = GetCompositedSettings().Scenes.Find(CurrentSceneRowName.ToString());
    if (SceneSettings && Script->ImplementsFunction("Load")) {
      auto* Serializer = NewObject<USerializer>(this);
      Serializer->SetRootObject(SceneSettings->Clone());
      IKelvoObjectInterface::Execute_Load(Script, Serializer);
      // The script reads it during Load; nothing holds it after.
      Serializer->MarkAsGarbage();
    }
    if (Script->ImplementsFunction("GetMinAndMaxVolumes")) {
      AVolume* MinVolume = nullptr;
      AVolume* MaxVolume = nullptr;
      IKelvoSceneInterface::Execute_GetMinAndMaxVolumes(Script, MinVolume, MaxVolume);
      const USceneComponent* Root = ::IsValid(MaxVolume) ? MaxVolume->GetRootComponent() : nullptr;
      MaxVolumeOrigin = Root ? Root->Bounds.Origin : DefaultMaxVolumeOrigin;
      MaxVolumeBoxExtent = Root ? Root->Bounds.BoxExtent : DefaultMaxVolumeExtent;
    }
  }
  IKelvoSubject* Subject = GetSubject();
  if (Subject && !CurrentModelFileName.empty()) {
    CurrentModelFileName = FPaths::ConvertRelativePathToFull(CurrentModelFileName);
    if (CurrentModelFileName != Subject->GetModelFileName()) Subject->ImportScene(CurrentModelFileName, false);
    CurrentModelFileName.clear();
    // Imported once: a later composition must not load it again.
    FKelvoSettings* User = SettingsLevels.Find(ESettingsLevelEnum::SL_User);
    if (User && User->ModelFile) User->ModelFile->clear();
  }
  if (!PendingSessionCameraPresetID.empty()) {
    LoadSessionCameraPreset(PendingSessionCameraPresetID);
    PendingSessionCameraPresetID.clear();
  }
  if (MaxVolumeBoxExtent.X != 0 || MaxVolumeBoxExtent.Y != 0 || MaxVolumeBoxExtent.Z != 0) {
    BaseLightHeight = static_cast<float>(MaxVolumeBoxExtent.Z + MaxVolumeOrigin.Z);
    BaseLightDistance = static_cast<float>(
        std::sqrt(MaxVolumeBoxExtent.X * MaxVolumeBoxExtent.X + MaxVolumeBoxExtent.Y * MaxVolumeBoxExtent.Y));
  } else {
    BaseLightHeight = 100;
    BaseLightDistance = 100;
  }
  OnCurrentSceneChanged.Broadcast();
}

void UKelvoSubsystem::SetCurrentScene(FName SceneRowName) {
  if (SceneRowName == CurrentSceneRowName) return;
  AccessLevel(ESettingsLevelEnum::SL_User).CurrentScene = SceneRowName;
  CompositeSettings();
}

void UKelvoSubsystem::SetCurrentKelvoSettings(FString InSceneID, FString InHdrID, FString InModelName,
                                              FString InLightingID) {
  FKelvoSettings Record;
  if (!InSceneID.empty()) Record.CurrentScene = FName(InSceneID);
  if (!InHdrID.empty()) Record.CurrentHDR = FName(InHdrID);
  if (!InModelName.empty()) Record.ModelFile = std::move(InModelName);
  if (!InLightingID.empty()) Record.CurrentLightRig = std::move(InLightingID);
  Record.ShowLights = false;
  AccessLevel(ESettingsLevelEnum::SL_SettingsFile) += Record;
  CompositeSettings();
}

FKelvoSettings UKelvoSubsystem::GetShownChoices() const {
  FKelvoSettings Shown;
  Shown.CurrentScene = GetCompositedSettings().CurrentScene;
  Shown.CurrentHDR = GetCompositedSettings().CurrentHDR;
  Shown.CurrentLightRig = GetCompositedSettings().CurrentLightRig;
  Shown.ShowLights = GetCompositedSettings().ShowLights;
  Shown.CurrentAnimation = GetCompositedSettings().CurrentAnimation;
  return Shown;
}

ISubjectMaterials* UKelvoSubsystem::GetSubjectMaterials() const {
  return dynamic_cast<ISubjectMaterials*>(GetSubject());
}

void UKelvoSubsystem::SetCurrentSubject(IKelvoSubject* InSubject) {
  // Only an object can be held weakly; a subject that is none would dangle.
  UObject* Object = dynamic_cast<UObject*>(InSubject);
  if (InSubject && !::IsValid(Object))
    KELVO_LOG(LogKelvo, Warning, "SetCurrentSubject: the subject is no live object; the hub holds none");
  SubjectObject = Object;
  IKelvoSubject* Subject = GetSubject();
  if (Subject) Subject->SetRunningCloudMachine(RunMode.IsCloudMachine());
  OnCurrentSubjectChanged.Broadcast(GetCurrentSubject());
}

IKelvoSubject* UKelvoSubsystem::GetSubject() const { return dynamic_cast<IKelvoSubject*>(SubjectObject.Get()); }

ASubjectActor* UKelvoSubsystem::GetCurrentSubject() const {
  IKelvoSubject* Subject = GetSubject();
  return Subject ? Subject->AsSubjectActor() : nullptr;
}
