#include "session/tests/SceneTestPack.h"

#include "engine/framework/Level.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/Volume.h"
#include "engine/json/JsonValue.h"
#include "session/Serializer.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::test {

// Created on first use and shared by the whole process, so lines outlive a test unless they are
// cleared.
std::vector<FString>& SceneLog() {
  static std::vector<FString> Lines;
  return Lines;
}

bool ATestSceneScript::Load(const USerializer* Serializer) {
  // Expects the script's level to be owned by a ULevelStreaming; its package name tells apart
  // scripts of different scenes.
  const auto* Streaming = Cast<ULevelStreaming>(GetLevel()->GetOuter());
  SceneLog().push_back(Streaming->GetWorldAssetPackageName() + ".Load(" +
                       kelvo::json::WriteCondensed(*Serializer->GetRootObject()) + ")");
  return true;
}

// Writes before returning, so the data is there even when bSaveResult makes the save report
// failure.
bool ATestSceneScript::Save(USerializer* Serializer) {
  Serializer->WriteBool("Written", true);
  return bSaveResult;
}

// Picks the maximum by actor name and leaves both references as passed in when there is no match.
void ATestSceneScript::GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume) {
  (void)MinVolume;
  for (AActor* Actor : GetLevel()->GetActors())
    if (Actor->GetName() == "MaxVolume") MaxVolume = Cast<AVolume>(Actor);
}

void ATestSceneScript::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("Load", &ATestSceneScript::Load);
  Class.AddMemberFunction("Save", &ATestSceneScript::Save);
  Class.AddMemberFunction("GetMinAndMaxVolumes", &ATestSceneScript::GetMinAndMaxVolumes);
}
KELVO_IMPLEMENT_CLASS(ATestSceneScript, "CompositionTestSceneScript", "/Script/KELVOTests")

void ATestSessionPawn::SetCameraPresetValues(const std::vector<float>& InValues, bool bSmartOrigin, bool bImmediate,
                                             bool bAutoFocus) {
  // Values are cut to whole numbers: 1, 2, 3 with smart origin and immediate gives
  // "SetCameraPresetValues(1 2 3 smart immediate -)".
  FString Line = "SetCameraPresetValues(";
  for (float Value : InValues) Line += std::to_string(static_cast<int>(Value)) + " ";
  Line += std::string(bSmartOrigin ? "smart" : "-") + " " + (bImmediate ? "immediate" : "-") + " " +
          (bAutoFocus ? "focus" : "-") + ")";
  SceneLog().push_back(Line);
}

void ATestSessionPawn::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("SetCameraPresetValues", &ATestSessionPawn::SetCameraPresetValues);
  Class.AddFunction<bool(UObject*)>("GetIsAutoFocusing", [](UObject*) { return true; });
}
KELVO_IMPLEMENT_CLASS(ATestSessionPawn, "CompositionTestPawn", "/Script/KELVOTests")

void ATestSessionController::RegisterFunctions(UClass& Class) {
  Class.AddFunction<std::vector<float>(UObject*)>("GetCurrentCameraSettings", [](UObject*) { return CurrentValues; });
}
KELVO_IMPLEMENT_CLASS(ATestSessionController, "CompositionTestController", "/Script/KELVOTests")

ATestSceneGameMode::ATestSceneGameMode() {
  PlayerControllerClass = ATestSessionController::StaticClass();
  DefaultPawnClass = ATestSessionPawn::StaticClass();
}
KELVO_IMPLEMENT_CLASS(ATestSceneGameMode, "CompositionTestGameMode", "/Script/KELVOTests")

void SceneTest::SetUp() {
  SceneLog().clear();
  ATestSceneScript::bSaveResult = true;
  ATestSessionController::CurrentValues = {1, 2, 3};
  ASSERT_TRUE(FPackageName::RegisterMountPoint("/TestScenes/", KELVO_TEST_DATA_DIR "/ScenePacks/TestScenes/Content/"));
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  Hub = Engine.Hub();
  ASSERT_NE(Hub, nullptr);
  // Rows come only from the packs a known user sees.
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
  Hub->OnSettingsChanged.AddLambda([] { SceneLog().push_back("SettingsChanged"); });
  Hub->OnCurrentSceneChanged.AddLambda([] { SceneLog().push_back("SceneChanged"); });
  Hub->OnModeChanged.AddLambda([](EKelvoModeEnum Old, EKelvoModeEnum New) {
    SceneLog().push_back("ModeChanged(" + std::to_string(int(Old)) + "," + std::to_string(int(New)) + ")");
  });
  Hub->OnSelectedObjectChanged.AddLambda([](UObject* Previous, UObject* New) {
    SceneLog().push_back(FString("SelectionChanged(") + (Previous ? Previous->GetName() : "null") + "," +
                         (New ? New->GetName() : "null") + ")");
  });
}

void SceneTest::TearDown() { FPackageName::UnregisterMountPoint("/TestScenes/"); }

void SceneTest::Tick(int Frames) {
  for (int Frame = 0; Frame < Frames; ++Frame) Engine.GetLoop().Tick();
}

// Swapping empties the shared log, so the next call returns only newer lines.
std::vector<FString> SceneTest::TakeLog() {
  std::vector<FString> Out;
  Out.swap(SceneLog());
  return Out;
}

}  // namespace kelvo::test
