/*
 * Builds settings from several levels, composes them through the hub, and checks both the merged
 * result and what the hub then applies. A test writes optional values into single levels, calls
 * CompositeSettings or a setter that leads to it, and reads back CompositedSettings, the getters
 * and a log of broadcast events. The first group runs without scene rows, so scene events arrive
 * during the call. The second group has rows whose levels stream in, so its tests must Tick before
 * a scene counts as loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/framework/LevelStreaming.h"
#include "engine/framework/World.h"
#include "engine/json/JsonValue.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/KelvoLightRig.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/SceneTestPack.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::FKelvoTestEngine;
using kelvo::test::SceneLog;
using kelvo::test::SceneTest;

// Text that does not parse gives an empty object instead of a null dereference, so a typo in a
// test's JSON shows up as a missing key.
FJsonObject ObjectOf(const char* Text) {
  const TSharedPtr<FJsonObject> Parsed = kelvo::json::ParseObject(Text);
  return Parsed ? *Parsed : FJsonObject();
}

// No user is signed in, so there are no scene or HDR rows.
class CompositionTest : public ::testing::Test {
 protected:
  // The listeners are added after the engine has started, so Log holds only what is broadcast from
  // here on, in broadcast order. The ASSERTs stop the setup before a null Hub could be used.
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Hub->OnSettingsChanged.AddLambda([this] { Log.push_back("SettingsChanged"); });
    Hub->OnCurrentSceneChanged.AddLambda([this] { Log.push_back("SceneChanged"); });
    // Modes are logged as their integer values, which is why expectations further down read like
    // ModeChanged(2,0).
    Hub->OnModeChanged.AddLambda([this](EKelvoModeEnum Old, EKelvoModeEnum New) {
      Log.push_back("ModeChanged(" + std::to_string(int(Old)) + "," + std::to_string(int(New)) + ")");
    });
  }
  // Returns a reference for writing. A change made through it shows in CompositedSettings only
  // after the next composition.
  FKelvoSettings& Level(ESettingsLevelEnum SettingsLevel) { return Hub->AccessLevel(SettingsLevel); }

  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  std::vector<FString> Log;
};

TEST_F(CompositionTest, LevelsOverlayInOrderAndTheOneShotLevelsAreConsumed) {
  // Each value is set at a different selection of levels so that the winner reveals the order.
  // ModelFile goes default, enterprise, user, file and ends as file.glb; the rig ends with the
  // command line; the animation skips the levels that leave it unset and ends as AnimUser.
  Level(ESettingsLevelEnum::SL_Default).ModelFile = "default.glb";
  Level(ESettingsLevelEnum::SL_Default).CurrentLightRig = "RigDefault";
  Level(ESettingsLevelEnum::SL_Default).CurrentAnimation = "AnimDefault";
  Level(ESettingsLevelEnum::SL_Enterprise).ModelFile = "enterprise.glb";
  Level(ESettingsLevelEnum::SL_Enterprise).CurrentLightRig = "RigEnterprise";
  Level(ESettingsLevelEnum::SL_User).ModelFile = "user.glb";
  Level(ESettingsLevelEnum::SL_User).CurrentAnimation = "AnimUser";
  Level(ESettingsLevelEnum::SL_SettingsFile).ModelFile = "file.glb";
  Level(ESettingsLevelEnum::SL_SettingsFile).ShowLights = false;
  Level(ESettingsLevelEnum::SL_SettingsFile).Scenes.Add("Pack:Scene", ObjectOf(R"({"A": 1})"));
  Level(ESettingsLevelEnum::SL_CommandLine).CurrentLightRig = "RigCommandLine";

  Hub->CompositeSettings();
  EXPECT_EQ(Hub->CompositedSettings.ModelFile, FString("file.glb"));
  EXPECT_EQ(Hub->GetModelFileToImport(), "file.glb");
  EXPECT_EQ(Hub->CompositedSettings.CurrentLightRig, FString("RigCommandLine"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentAnimation, FString("AnimUser"));
  EXPECT_FALSE(Hub->GetShowLights());
  EXPECT_TRUE(Hub->CompositedSettings.Scenes.Contains("Pack:Scene"));
  EXPECT_FALSE(Hub->HasLevel(ESettingsLevelEnum::SL_CommandLine));
  // The settings file level itself survives, but its single values are cleared once composed. Only
  // its maps remain for later compositions.
  const FKelvoSettings& File = Level(ESettingsLevelEnum::SL_SettingsFile);
  EXPECT_FALSE(File.ModelFile.has_value());
  EXPECT_FALSE(File.ShowLights.has_value());
  EXPECT_TRUE(File.Scenes.Contains("Pack:Scene")) << "the settings file's maps stay";

  // With the one-shot values used up, the next lower level shows through: file.glb gives way to
  // user.glb, RigCommandLine to RigEnterprise, and the lights come back on.
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->CompositedSettings.ModelFile, FString("user.glb"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentLightRig, FString("RigEnterprise"));
  EXPECT_TRUE(Hub->GetShowLights());
  EXPECT_TRUE(Hub->CompositedSettings.Scenes.Contains("Pack:Scene"));
}

TEST_F(CompositionTest, AnUnstartedAutomatedRunComposesButAppliesNothing) {
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  Level(ESettingsLevelEnum::SL_User).ModelFile = "model.glb";
  Level(ESettingsLevelEnum::SL_CommandLine).CurrentHDR = FName("Pack:Hdr");

  // While automated rendering has not started, the merge still fills CompositedSettings, but the
  // import file, the HDR row and the events stay untouched.
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->CompositedSettings.ModelFile, FString("model.glb"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentHDR, FName("Pack:Hdr"));
  EXPECT_TRUE(Hub->HasLevel(ESettingsLevelEnum::SL_CommandLine)) << "kept for the composition that applies it";
  EXPECT_EQ(Hub->GetModelFileToImport(), "");
  EXPECT_TRUE(Hub->GetCurrentHdrRowID().IsNone());
  EXPECT_TRUE(Log.empty());

  // Nothing is set again here. The values written before the first composition must still be there
  // for this one to apply.
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, true);
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->GetModelFileToImport(), "model.glb");
  EXPECT_EQ(Log, (std::vector<FString>{"SceneChanged", "SettingsChanged"}));
  EXPECT_FALSE(Hub->HasLevel(ESettingsLevelEnum::SL_CommandLine)) << "used up once applied";
}

TEST_F(CompositionTest, SetCurrentKelvoSettingsActsOnTheNextCompositionOnly) {
  // Four empty arguments still compose, and that composition has the lights off.
  Hub->SetCurrentKelvoSettings("", "", "", "");
  EXPECT_FALSE(Hub->GetShowLights());
  EXPECT_EQ(Hub->CompositedSettings.ModelFile, FString(""));

  Hub->SetCurrentKelvoSettings("Pack:Scene", "Pack:Hdr", "model.glb", "Rig");
  EXPECT_EQ(Hub->CompositedSettings.CurrentScene, FName("Pack:Scene"));
  EXPECT_EQ(Hub->CompositedSettings.ModelFile, FString("model.glb"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentLightRig, FString("Rig"));
  EXPECT_EQ(Hub->GetModelFileToImport(), "model.glb");

  // A plain composition no longer sees the values passed above, so the model and rig return to
  // empty and the lights to on. The log then holds three pairs of events, one for each setter call
  // and one for this call.
  Hub->CompositeSettings();
  EXPECT_TRUE(Hub->GetShowLights());
  EXPECT_EQ(Hub->CompositedSettings.ModelFile, FString(""));
  EXPECT_EQ(Hub->CompositedSettings.CurrentLightRig, FString(""));
  EXPECT_EQ(Log, (std::vector<FString>{"SceneChanged", "SettingsChanged", "SceneChanged", "SettingsChanged",
                                       "SceneChanged", "SettingsChanged"}));
}

TEST_F(CompositionTest, SetCurrentSceneWithTheCurrentSceneDoesNothing) {
  // Choosing the scene that is already current must return before composing: no event is sent and
  // no user level comes into being.
  Hub->SetCurrentScene(Hub->GetCurrentSceneRowName());
  EXPECT_TRUE(Log.empty());
  EXPECT_FALSE(Hub->HasLevel(ESettingsLevelEnum::SL_User));
}

TEST_F(CompositionTest, WithoutHdrRowsTheComposedHdrFallsBackAndTheUserKeepsItsChoice) {
  Level(ESettingsLevelEnum::SL_User).CurrentHDR = FName("SceneHDR:Studio");
  Hub->CompositeSettings();
  // The fallback row replaces the unknown one in the composed settings only. Writing it back to
  // the user level would lose the choice for a time when its row is available.
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName("SceneHDR:Grey"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentHDR, FName("SceneHDR:Grey"));
  EXPECT_EQ(Level(ESettingsLevelEnum::SL_User).CurrentHDR, FName("SceneHDR:Studio"));
}

TEST_F(CompositionTest, TheComposedRigBecomesCurrentAndOnlyTheUsersOwnKeepsTheEditor) {
  auto* Studio = NewObject<UKelvoLightRig>(Hub);
  auto* Mine = NewObject<UKelvoLightRig>(Hub);
  Mine->bUserDefined = true;
  Level(ESettingsLevelEnum::SL_Default).LightRigs.Add("Studio", Studio);
  Level(ESettingsLevelEnum::SL_User).LightRigs.Add("Mine", Mine);
  // bLeavesEditor tells whether composing this rig must switch the hub out of the light rig
  // editor.
  struct FCase {
    const char* RigId;
    UKelvoLightRig* Expected;
    bool bLeavesEditor;
  };
  const FCase Cases[] = {
      {"studio", Studio, true},  // ids compare ignoring case
      {"Mine", Mine, false},
      {"Nowhere", nullptr, true},
  };
  for (const FCase& Case : Cases) {
    // The mode is set before the log is cleared, so the event from entering the editor is not
    // counted. The cases build on each other: the rig made current by one is Previous in the next
    // and must have become inactive.
    Hub->SetMode(EKelvoModeEnum::Mode_LightRigEditor);
    Log.clear();
    UKelvoLightRig* Previous = Hub->GetCurrentLightRig();
    Level(ESettingsLevelEnum::SL_User).CurrentLightRig = Case.RigId;
    Hub->CompositeSettings();
    EXPECT_EQ(Hub->GetCurrentLightRig(), Case.Expected) << Case.RigId;
    if (Case.Expected) {
      EXPECT_TRUE(Case.Expected->IsActive()) << Case.RigId;
    }
    if (Previous) {
      EXPECT_FALSE(Previous->IsActive()) << Case.RigId;
    }
    // The mode change comes first, from 2 (the editor) to 0 (the default), before the scene and
    // settings events.
    const std::vector<FString> Expected =
        Case.bLeavesEditor ? std::vector<FString>{"ModeChanged(2,0)", "SceneChanged", "SettingsChanged"}
                           : std::vector<FString>{"SceneChanged", "SettingsChanged"};
    EXPECT_EQ(Log, Expected) << Case.RigId;
    EXPECT_EQ(Hub->Mode, Case.bLeavesEditor ? EKelvoModeEnum::Mode_Default : EKelvoModeEnum::Mode_LightRigEditor);
  }
}

// ---------------------------------------------------------------- with scene rows

using CompositionSceneTest = SceneTest;

TEST_F(CompositionSceneTest, WithoutAChosenSceneTheFirstRowStreamsInAndLoadsOnALaterFrame) {
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->GetCurrentSceneRowName(), FName("TestScenes:Studio"));
  EXPECT_EQ(Hub->CompositedSettings.CurrentScene, FName("TestScenes:Studio"));
  EXPECT_FALSE(Level(ESettingsLevelEnum::SL_User).CurrentScene.has_value()) << "the user level chose nothing";
  ASSERT_NE(Hub->GetCurrentSceneLevel(), nullptr);
  EXPECT_EQ(Hub->GetCurrentSceneLevel()->GetWorldAssetPackageName(), "/TestScenes/Maps/Studio");
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SettingsChanged"})) << "the scene loads later";

  // The streamed level becomes visible in this tick, and only then is SceneChanged sent, after the
  // SettingsChanged of the composition.
  Tick();
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SceneChanged"}));
  // Its maximum volume: a 100-unit brush scaled (3, 4, 1) at (0, 0, 100).
  EXPECT_TRUE(Hub->MaxVolumeBoxExtent.Equals(FVector(300, 400, 100)));
  EXPECT_TRUE(Hub->MaxVolumeOrigin.Equals(FVector(0, 0, 100)));
  // The distance is the horizontal diagonal of the extent, sqrt(300² + 400²) = 500. The height is
  // the top of the volume, 100 + 100 = 200.
  EXPECT_FLOAT_EQ(Hub->BaseLightDistance, 500.0f);
  EXPECT_FLOAT_EQ(Hub->BaseLightHeight, 200.0f);
}

TEST_F(CompositionSceneTest, OfTwoSwitchesBeforeTheFirstIsShownOnlyTheSecondLoads) {
  FKelvoSettings& User = Level(ESettingsLevelEnum::SL_User);
  User.CurrentScene = FName("TestScenes:Plain");
  // Each row has its own stored object, so the Load entry in the log shows which row's settings
  // reached the script.
  User.Scenes.Add("TestScenes:Studio", ObjectOf(R"({"Studio": 1})"));
  User.Scenes.Add("TestScenes:Cyclorama", ObjectOf(R"({"Cyclorama": 2})"));
  Hub->CompositeSettings();
  Tick();
  ULevelStreaming* Plain = Hub->GetCurrentSceneLevel();
  ASSERT_NE(Plain, nullptr);
  ASSERT_TRUE(Plain->IsLevelVisible());
  // The object is named so that the log can identify it. The first switch clears the selection;
  // the second finds nothing selected and logs no second SelectionChanged.
  UObject* Selected = NewObject<UKelvoLightRig>(Hub, FName("Selected"));
  Hub->SetSelectedObject(Selected);
  TakeLog();

  Hub->SetCurrentScene("TestScenes:Studio");
  ULevelStreaming* Studio = Hub->GetCurrentSceneLevel();
  Hub->SetCurrentScene("TestScenes:Cyclorama");
  EXPECT_EQ(Hub->GetCurrentSceneRowName(), FName("TestScenes:Cyclorama")) << "named before it is shown";
  // Both the shown level and the one still streaming in are asked to unload, though neither has
  // been ticked yet.
  EXPECT_TRUE(Studio->GetIsRequestingUnloadAndRemoval());
  EXPECT_TRUE(Plain->GetIsRequestingUnloadAndRemoval());
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SelectionChanged(Selected,null)", "SettingsChanged", "SettingsChanged"}));

  // The tick is expected to remove both levels, so weak pointers are taken first; the raw ones
  // must not be used afterwards.
  const TWeakObjectPtr<ULevelStreaming> WeakPlain(Plain);
  const TWeakObjectPtr<ULevelStreaming> WeakStudio(Studio);
  Tick();
  // A single Load entry proves that Studio, replaced before it was shown, never ran its script.
  // Load comes before SceneChanged, so listeners find the scene's settings already applied.
  EXPECT_EQ(TakeLog(), (std::vector<FString>{R"(/TestScenes/Maps/Cyclorama.Load({"Cyclorama":2}))", "SceneChanged"}));
  EXPECT_FALSE(WeakPlain.IsValid());
  EXPECT_FALSE(WeakStudio.IsValid());
  EXPECT_EQ(Engine.GetWorld()->GetStreamingLevels(), (std::vector<ULevelStreaming*>{Hub->GetCurrentSceneLevel()}));
  // A script without a maximum volume measures the scene as 200 units about (0, 0, 200).
  EXPECT_NEAR(Hub->BaseLightDistance, std::sqrt(80000.0), 1e-3);
  // The top of the default volume is 200 + 200 = 400, and the distance above is sqrt(200² + 200²),
  // about 282.8.
  EXPECT_FLOAT_EQ(Hub->BaseLightHeight, 400.0f);

  Tick();
  EXPECT_TRUE(TakeLog().empty());
}

// With no level to wait for, both events come inside SetCurrentScene, SceneChanged first, the
// reverse of the streamed order. The current row name goes back to the level that is still loaded.
TEST_F(CompositionSceneTest, ARowWithoutALoadableLevelRunsTheSceneStepsAtOnce) {
  Hub->CompositeSettings();
  Tick();
  ULevelStreaming* Studio = Hub->GetCurrentSceneLevel();
  TakeLog();
  for (const char* RowId : {"TestScenes:Missing", "TestScenes:Void"}) {
    Hub->SetCurrentScene(RowId);
    EXPECT_EQ(TakeLog(), (std::vector<FString>{"SceneChanged", "SettingsChanged"})) << RowId;
    EXPECT_EQ(Hub->GetCurrentSceneLevel(), Studio) << RowId << ": the loaded level stays";
    EXPECT_EQ(Hub->GetCurrentSceneRowName(), FName("TestScenes:Studio")) << RowId;
  }
}

TEST_F(CompositionSceneTest, AnUnknownSceneKeepsTheLoadedOneWhileTheUserKeepsItsChoice) {
  Hub->CompositeSettings();
  Tick();
  ULevelStreaming* Studio = Hub->GetCurrentSceneLevel();
  TakeLog();

  Hub->SetCurrentScene("NotMounted:Scene");
  EXPECT_EQ(Hub->GetCurrentSceneLevel(), Studio);
  EXPECT_EQ(Hub->CompositedSettings.CurrentScene, FName("TestScenes:Studio"));
  EXPECT_EQ(Level(ESettingsLevelEnum::SL_User).CurrentScene, FName("NotMounted:Scene"));
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SceneChanged", "SettingsChanged"}));
  // Still one streaming level: falling back to the loaded scene must not stream it in a second
  // time.
  EXPECT_EQ(Engine.GetWorld()->GetStreamingLevels().size(), 1u);
}

TEST_F(CompositionSceneTest, TheHdrRowFallsBackOnlyInTheComposedSettings) {
  struct FCase {
    TOptional<FName> UserChoice;
    const char* Shown;
  };
  // The lower-case id finds its row instead of falling back, so row lookup ignores case. An
  // unknown id and no choice at all both end at the grey row.
  const FCase Cases[] = {
      {FName("TestScenes:Dusk"), "TestScenes:Dusk"},
      {FName("testscenes:dusk"), "testscenes:dusk"},
      {FName("NotMounted:Hdr"), "SceneHDR:Grey"},
      {std::nullopt, "SceneHDR:Grey"},
  };
  for (const FCase& Case : Cases) {
    Level(ESettingsLevelEnum::SL_User).CurrentHDR = Case.UserChoice;
    Hub->CompositeSettings();
    EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName(Case.Shown)) << Case.Shown;
    EXPECT_EQ(Hub->CompositedSettings.CurrentHDR, FName(Case.Shown)) << Case.Shown;
    EXPECT_EQ(Level(ESettingsLevelEnum::SL_User).CurrentHDR, Case.UserChoice) << Case.Shown;
  }
}

}  // namespace
