/*
 * Checks which scene and HDR rows the hub settles on when the command line, the user level and the
 * mounted packs disagree. The fixture starts the engine with a command line naming both rows and
 * counts scene changes in ScenesShown. The tests edit settings levels, call CompositeSettings and
 * read the outcome back from the hub.
 */
#include <gtest/gtest.h>

#include <vector>

#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"

namespace {

// The composition over the base content packs' scene and HDR rows.
class SceneCompositionContentTest : public kelvo::content::test::FContentTest {
 protected:
  SceneCompositionContentTest()
      : FContentTest("-CurrentScene=Scene_FlatBackground:FlatBackground -CurrentHDR=SceneHDR:Studio") {}
  void SetUp() override {
    FContentTest::SetUp();
    if (HasFatalFailure()) return;
    // Subscribed after the base SetUp, so changes announced during start-up are not counted; the
    // first test expects 1 after its own first composition.
    Hub->OnCurrentSceneChanged.AddLambda([this] { ++ScenesShown; });
  }
  FKelvoSettings& User() { return Hub->AccessLevel(ESettingsLevelEnum::SL_User); }
  void Tick() { Engine.GetLoop().Tick(); }

  int ScenesShown = 0;
};

TEST_F(SceneCompositionContentTest, TheCommandLineSceneActsOnTheFirstCompositionOnly) {
  // A different scene at the user level tells the two compositions apart: the first must give the
  // command line's row, the second this one.
  User().CurrentScene = FName("SceneHDR:HDR");
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->GetCurrentSceneRowName(), FName("Scene_FlatBackground:FlatBackground"));
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName("SceneHDR:Studio"));
  // The command-line level is gone after one composition, which lets the user's scene through on
  // the second call.
  EXPECT_FALSE(Hub->HasLevel(ESettingsLevelEnum::SL_CommandLine));
  ASSERT_NE(Hub->GetCurrentSceneLevel(), nullptr);
  EXPECT_EQ(Hub->GetCurrentSceneLevel()->GetWorldAssetPackageName(), "/Scene_FlatBackground/Maps/FlatBackground");
  Tick();
  EXPECT_TRUE(Hub->GetCurrentSceneLevel()->IsLevelVisible());
  EXPECT_EQ(ScenesShown, 1);

  Hub->CompositeSettings();
  EXPECT_EQ(Hub->GetCurrentSceneRowName(), FName("SceneHDR:HDR"));
  EXPECT_EQ(Hub->GetCurrentSceneLevel()->GetWorldAssetPackageName(), "/SceneHDR/Maps/HDRScene");
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName("SceneHDR:Grey")) << "the user level names no HDR row";
  Tick();
  EXPECT_EQ(ScenesShown, 2);
  EXPECT_EQ(Engine.GetWorld()->GetStreamingLevels().size(), 1u) << "the flat background left";
}

TEST_F(SceneCompositionContentTest, AnHdrRowOfAPackNotMountedFallsBackToGreyForTheComposedSettingsOnly) {
  // With both command-line values cleared before composing, the user's LaterPack rows are the ones
  // to resolve; left in place, the command line would win as in the test above.
  Hub->AccessLevel(ESettingsLevelEnum::SL_CommandLine).CurrentHDR.reset();
  User().CurrentHDR = FName("LaterPack:Sunset");
  User().CurrentScene = FName("LaterPack:Garden");
  Hub->AccessLevel(ESettingsLevelEnum::SL_CommandLine).CurrentScene.reset();
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName("SceneHDR:Grey"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentHDR, FName("SceneHDR:Grey"));
  // Without a loaded scene the first row is shown.
  EXPECT_EQ(Hub->GetCurrentSceneRowName(), FName("SceneHDR:HDR"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentScene, FName("SceneHDR:HDR"));
  // The user keeps both choices for when that pack is there.
  EXPECT_EQ(User().CurrentHDR, FName("LaterPack:Sunset"));
  EXPECT_EQ(User().CurrentScene, FName("LaterPack:Garden"));
}

}  // namespace
