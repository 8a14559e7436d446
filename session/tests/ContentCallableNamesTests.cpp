// The content calls the hub, its player controller and its pawn by name. These
// tables list every function it may call, and each must be registered under
// its name with the parameters it is declared with: a name left out, or one
// registered through an adapter of other parameters, fails here instead of
// doing nothing when a screen calls it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/Class.h"
#include "engine/widgets/Widget.h"
#include "session/KelvoSubsystem.h"
#include "session/player/KelvoPC.h"
#include "session/player/KelvoPawn.h"

namespace {

struct FEntry {
  const char* Name;
  bool bRegistered;
};

template <class R, class... Args>
FEntry Entry(const UClass& Class, const char* Name, R (*)(Args...)) {
  return {Name, Class.FindFunction<R(UObject*, Args...)>(Name) != nullptr};
}
template <class T, class R, class... Args>
FEntry Entry(const UClass& Class, const char* Name, R (T::*)(Args...)) {
  return {Name, Class.FindFunction<R(UObject*, Args...)>(Name) != nullptr};
}
template <class T, class R, class... Args>
FEntry Entry(const UClass& Class, const char* Name, R (T::*)(Args...) const) {
  return {Name, Class.FindFunction<R(UObject*, Args...)>(Name) != nullptr};
}

void ExpectAllRegistered(const UClass& Class, const std::vector<FEntry>& Table) {
  for (const FEntry& E : Table) EXPECT_TRUE(E.bRegistered) << Class.GetName() << "::" << E.Name;
}

#define KELVO_HUB(Name) Entry(Hub, #Name, &UKelvoSubsystem::Name)

TEST(ContentCallableNamesTest, EveryHubOperationIsRegisteredWithItsParameters) {
  const UClass& Hub = *UKelvoSubsystem::StaticClass();
  ExpectAllRegistered(
      Hub, {
               // The hub's own.
               Entry(Hub, "Get", static_cast<UKelvoSubsystem* (*)()>(&UKelvoSubsystem::Get)),
               KELVO_HUB(GetSettings),
               KELVO_HUB(GetShowLights),
               KELVO_HUB(SetShowLights),
               KELVO_HUB(SetMode),
               KELVO_HUB(SetSelectedObject),
               KELVO_HUB(GetSelectedObject),
               KELVO_HUB(SetViewportLayout),
               KELVO_HUB(GetViewportLayout),
               KELVO_HUB(SignUserIn),
               KELVO_HUB(SignUserOut),
               KELVO_HUB(SortNames),
               KELVO_HUB(NameToDisplayText),
               KELVO_HUB(GetVersionText),
               KELVO_HUB(GetCurrentSubject),
               KELVO_HUB(GetCurrentSceneRowName),
               KELVO_HUB(GetCurrentModelFileName),
               KELVO_HUB(IsAutomatedRendering),
               KELVO_HUB(HasAutomatedRenderingStarted),
               KELVO_HUB(IsRunningCloudMachine),
               KELVO_HUB(IsAutoLoginAllowed),
               KELVO_HUB(IsRayTracingEnabled),
               KELVO_HUB(IsWithEditor),
               KELVO_HUB(IsWithPathTracing),
               KELVO_HUB(IsValid),
               KELVO_HUB(BroadcastOnMenuItemClicked),
               // Composition (OnSceneLoaded is private: bound to the level's shown event, never called by the content).
               KELVO_HUB(SetCurrentScene),
               KELVO_HUB(SetCurrentKelvoSettings),
               KELVO_HUB(SetCurrentSubject),
               // The local user file and the error list.
               KELVO_HUB(SaveGame),
               KELVO_HUB(Encrypt),
               KELVO_HUB(Decrypt),
               KELVO_HUB(GetErrorManager),
               KELVO_HUB(SaveUserSettingsToFirebase),
               // Sessions.
               KELVO_HUB(CreateNewSession),
               KELVO_HUB(LoadSession),
               KELVO_HUB(LoadSessionCameraPreset),
               KELVO_HUB(UpdateSession),
               KELVO_HUB(UpdateSessionModel),
               KELVO_HUB(DeleteSession),
               KELVO_HUB(GetSessionFromID),
               KELVO_HUB(GetSessions),
               KELVO_HUB(RemoveUserPresets),
               KELVO_HUB(SaveSceneSettings),
               // Render jobs.
               // The content gets a copy of the new job; native callers hold the list's own.
               {"AddNewRenderJob", Hub.FindFunction<FRenderJob(UObject*)>("AddNewRenderJob") != nullptr},
               KELVO_HUB(RemoveRenderJob),
               KELVO_HUB(ReplaceRenderJob),
               KELVO_HUB(DuplicateBatchRenderJob),
               KELVO_HUB(CreateApiJsonFile),
               KELVO_HUB(RenderJobs),
               KELVO_HUB(RenderAnimation),
               // Camera presets, animations, light rigs.
               KELVO_HUB(CreateNewCameraPreset),
               KELVO_HUB(UpdateCameraPreset),
               KELVO_HUB(DeleteCameraPreset),
               KELVO_HUB(GetCameraPreset),
               KELVO_HUB(GetCameraPresets),
               KELVO_HUB(GetCurrentCameraSettings),
               KELVO_HUB(CreateNewAnimation),
               KELVO_HUB(DeleteAnimation),
               KELVO_HUB(GetAnimation),
               KELVO_HUB(GetAnimations),
               KELVO_HUB(GetCurrentAnimation),
               KELVO_HUB(GetCurrentAnimationID),
               KELVO_HUB(GetCurrentAnimationIndex),
               KELVO_HUB(SetCurrentAnimationID),
               KELVO_HUB(CreateNewLightRig),
               KELVO_HUB(DeleteLightRig),
               KELVO_HUB(GetLightRig),
               KELVO_HUB(GetLightRigs),
               KELVO_HUB(GetCurrentLightRig),
               KELVO_HUB(GetCurrentLightRigID),
               KELVO_HUB(GetCurrentLightRigIndex),
               KELVO_HUB(SetCurrentLightRigID),
               // Scene, HDR and material rows, custom materials.
               KELVO_HUB(GetSceneRows),
               KELVO_HUB(GetHDRIRows),
               KELVO_HUB(GetHdrRow),
               KELVO_HUB(GetCurrentHdrRow),
               KELVO_HUB(GetCurrentHdrRowID),
               KELVO_HUB(SetCurrentHdrRow),
               KELVO_HUB(GetMaterialRows),
               KELVO_HUB(GetMaterial),
               KELVO_HUB(GetMaterialPluginIDs),
               KELVO_HUB(GetPluginInfos),
               KELVO_HUB(PluginIsActive),
               KELVO_HUB(CreateCustomMaterial),
               KELVO_HUB(GetCustomMaterial),
               KELVO_HUB(GetCustomMaterials),
               KELVO_HUB(DeleteCustomMaterial),
               // Files, dialogs, screenshots and time codes.
               KELVO_HUB(OpenHDR),
               KELVO_HUB(OpenTexture),
               KELVO_HUB(GetSaveFileName),
               KELVO_HUB(ExploreFolder),
               KELVO_HUB(OpenFileInDefaultExternalApplication),
               KELVO_HUB(TakeHighResScreenShot),
               KELVO_HUB(SecondsToSMPTE),
               KELVO_HUB(SMPTEToSeconds),
               // Camera fitting and bound zoom.
               KELVO_HUB(GetAccurateActorBounds),
               KELVO_HUB(GetCameraPositionToFitActor),
               KELVO_HUB(PositionCameraToFitActor),
               KELVO_HUB(GetSceneLevelZoomFitActors),
               KELVO_HUB(StartBoundZoom),
               KELVO_HUB(UpdateBoundZoom),
               KELVO_HUB(EndBoundZoom),
               KELVO_HUB(UnwindDegrees),
           });
}

#undef KELVO_HUB

// The three the content long could not reach, with their parameters spelt out
// as the content passes them.
TEST(ContentCallableNamesTest, NamesAndPickingTakeTheContentsParameters) {
  const UClass& Hub = *UKelvoSubsystem::StaticClass();
  EXPECT_NE(Hub.FindFunction<void(UObject*, std::vector<FName>&)>("SortNames"), nullptr);
  EXPECT_NE((Hub.FindFunction<FText(UObject*, const FName&, bool)>("NameToDisplayText")), nullptr);
  EXPECT_NE((AKelvoPC::StaticClass()->FindFunction<bool(UObject*, FVector2D, FHitResult&)>(
                "GetHitResultUnderScreenPositionCustom")),
            nullptr);
  // A by-value array would sort a copy: that form must not be what is registered.
  EXPECT_EQ(Hub.FindFunction<void(UObject*, std::vector<FName>)>("SortNames"), nullptr);
}

TEST(ContentCallableNamesTest, ThePlayerControllerAndPawnFunctionsAreRegistered) {
  // OnUserSignIn and RenderJobsStartFinish are bound to the hub's events in
  // code and are not the content's to call.
  const UClass& PC = *AKelvoPC::StaticClass();
  ExpectAllRegistered(
      PC, {
              Entry(PC, "AddRemoveLogInScreen", &AKelvoPC::AddRemoveLogInScreen),
              Entry(PC, "AddRemoveKelvoHUD", &AKelvoPC::AddRemoveKelvoHUD),
              Entry(PC, "AddRemoveFatalErrorBox", &AKelvoPC::AddRemoveFatalErrorBox),
              Entry(PC, "GoToLogIn", &AKelvoPC::GoToLogIn),
              Entry(PC, "GoToMainHUD", &AKelvoPC::GoToMainHUD),
              Entry(PC, "GoToFatalErrorBox", &AKelvoPC::GoToFatalErrorBox),
              Entry(PC, "GetFatalErrorMessage", &AKelvoPC::GetFatalErrorMessage),
              Entry(PC, "GetHitResultUnderScreenPositionCustom", &AKelvoPC::GetHitResultUnderScreenPositionCustom),
              Entry(PC, "GetMaterialUnderScreenPosition", &AKelvoPC::GetMaterialUnderScreenPosition),
              Entry(PC, "TraceForMaterial", &AKelvoPC::TraceForMaterial),
              Entry(PC, "UpdateColorSpace", &AKelvoPC::UpdateColorSpace),
              Entry(PC, "SetCameraPresetValues", &AKelvoPC::SetCameraPresetValues),
              Entry(PC, "DeleteCompleteCloudJobFiles", &AKelvoPC::DeleteCompleteCloudJobFiles),
          });
  // Protected, yet callable from the content's own subclass.
  EXPECT_NE(PC.FindFunction<void(UObject*)>("SetUIInputMode"), nullptr);
  EXPECT_NE(PC.FindFunction<void(UObject*)>("SetDefaultGameInputMode"), nullptr);

  const UClass& Pawn = *AKelvoPawn::StaticClass();
  ExpectAllRegistered(Pawn, {Entry(Pawn, "SetCompRelativeRotationExact", &AKelvoPawn::SetCompRelativeRotationExact)});
}

}  // namespace
