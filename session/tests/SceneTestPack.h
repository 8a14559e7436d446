#pragma once
// A small content pack of scenes for the composition and session tests
// (tests/data/ScenePacks/TestScenes/Content, mounted at "/TestScenes/"), the
// level script its maps name, and a game mode whose controller and pawn
// answer the camera events. Everything the content would see lands in one
// ordered log.

#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/PlayerController.h"
#include "session/KelvoGameModeBase.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

class AVolume;
class USerializer;

namespace kelvo::test {

std::vector<FString>& SceneLog();

// The maps' level script: it logs its settings on Load, writes {"Written":
// true} on Save (answering bSaveResult), and reports the level's actor named
// "MaxVolume" as its maximum volume.
class ATestSceneScript : public ALevelScriptActor {
  KELVO_CLASS(ATestSceneScript, ALevelScriptActor)
 public:
  static inline bool bSaveResult = true;
  bool Load(const USerializer* Serializer);
  bool Save(USerializer* Serializer);
  void GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume);
  static void RegisterFunctions(UClass& Class);
};

// Answers the hub's camera questions and logs the presets it is given.
class ATestSessionPawn : public APawn {
  KELVO_CLASS(ATestSessionPawn, APawn)
 public:
  void SetCameraPresetValues(const std::vector<float>& InValues, bool bSmartOrigin, bool bImmediate, bool bAutoFocus);
  static void RegisterFunctions(UClass& Class);
};

class ATestSessionController : public APlayerController {
  KELVO_CLASS(ATestSessionController, APlayerController)
 public:
  static inline std::vector<float> CurrentValues{1, 2, 3};
  static void RegisterFunctions(UClass& Class);
};

class ATestSceneGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ATestSceneGameMode, AKelvoGameModeBase)
 public:
  ATestSceneGameMode();
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One engine frame: the world's tick streams levels in and out.
  void Tick(int Frames = 1);
  FKelvoSettings& Level(ESettingsLevelEnum SettingsLevel) { return Hub->AccessLevel(SettingsLevel); }
  // The log so far; clears it.
  std::vector<FString> TakeLog();

  FKelvoTestEngine Engine{"", ATestSceneGameMode::StaticClass()};
  UKelvoSubsystem* Hub = nullptr;
};

}  // namespace kelvo::test
