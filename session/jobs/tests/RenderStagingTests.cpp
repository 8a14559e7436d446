/*
 * Covers the path of a job towards rendering in two halves. The first tests resolve plain jobs
 * into requests and need no engine. The fixture tests then start a test engine and go through the
 * hub's staging interface, checking the composed settings and the completed output names.
 */
#include <gtest/gtest.h>

#include "session/KelvoSubsystem.h"
#include "session/jobs/KelvoRenderRequest.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoLightRig.h"
#include "session/services/KelvoRenderStaging.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

TEST(RenderRequestTest, AJobResolvesIntoOneRequest) {
  struct FCase {
    const char* Label;
    FRenderJob Job;
    ERenderJobTypeEnum Type;
    FIntPoint Resolution;
    bool bAutoFrame;
  };
  FRenderJob Unset;
  // Cleared explicitly, so the case covers a job without a type whatever type a new job starts
  // with.
  Unset.Type.reset();
  Unset.bAutoFrame = true;
  FRenderJob Movie;
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  // Asks for auto-framing although it is a movie, so the expected false shows that the type
  // overrules the job's wish.
  Movie.bAutoFrame = true;
  Movie.ResX = 640;
  Movie.ResY = 360;
  FRenderJob Still;
  Still.ResX = 800;
  const FCase Cases[] = {
      {"an unset type is a still, auto-framed when asked", Unset, ERenderJobTypeEnum::RT_STILL, {1920, 1080}, true},
      {"a movie never auto-frames", Movie, ERenderJobTypeEnum::RT_MOVIE, {640, 360}, false},
      {"an unset height is the default one", Still, ERenderJobTypeEnum::RT_STILL, {800, 1080}, false},
  };
  for (const FCase& Case : Cases) {
    const FKelvoRenderRequest Request = FKelvoRenderRequest::For(Case.Job);
    EXPECT_EQ(Request.Type, Case.Type) << Case.Label;
    EXPECT_EQ(Request.Resolution, Case.Resolution) << Case.Label;
    EXPECT_EQ(Request.Flags.bAutoFrame, Case.bAutoFrame) << Case.Label;
    // None of the three jobs has a name, so each gets the fallback.
    EXPECT_EQ(Request.GetName(), "Job Name") << Case.Label;
  }
}

TEST(RenderRequestTest, EmptyFilesAndRigsChooseNothingAndTheLightsGoOff) {
  FRenderJob Job;
  Job.Name = "front";
  Job.OutputFile = "/renders/front.png";
  Job.CameraPresetToApply = "preset-id";
  Job.Settings.CurrentScene = FName("Pack:Studio");
  // Set but empty, unlike the HDR row, which is never set; both must come out as no choice.
  Job.Settings.ModelFile = FString();
  Job.Settings.CurrentLightRig = FString();
  const FKelvoRenderRequest Request = FKelvoRenderRequest::For(Job);
  EXPECT_EQ(Request.Choices.Scene, FName("Pack:Studio"));
  EXPECT_FALSE(Request.Choices.Hdr.has_value());
  EXPECT_FALSE(Request.Choices.ModelFile.has_value());
  EXPECT_FALSE(Request.Choices.LightRig.has_value());
  EXPECT_EQ(Request.OutputFile, FString("/renders/front.png"));

  FKelvoSettings Base;
  Base.CurrentScene = FName("Pack:Mine");
  Base.CurrentHDR = FName("Pack:Sky");
  Base.CurrentLightRig = FString("my-rig");
  // On in the base, so the false expected below can only come from Over.
  Base.ShowLights = true;
  const FKelvoSettings Staged = Request.Choices.Over(Base);
  EXPECT_EQ(Staged.CurrentScene, FName("Pack:Studio"));
  // The job names no HDR row, so the base's row shows through.
  EXPECT_EQ(Staged.CurrentHDR, FName("Pack:Sky"));
  // The job's rig was an empty text; had it counted as a choice, it would have wiped the base's
  // rig.
  EXPECT_EQ(Staged.CurrentLightRig, FString("my-rig"));
  EXPECT_EQ(Staged.ShowLights, false);

  const FKelvoRenderNames Names = Request.InitialNames();
  EXPECT_EQ(Names.Scene, "Pack:Studio");
  // Unset choices turn into empty names here, which is the form CompleteNames fills in later.
  EXPECT_EQ(Names.ModelFile, "");
  EXPECT_EQ(Names.LightRig, "");
  EXPECT_EQ(Names.CameraPreset, "preset-id");
}

// GoogleTest builds a new fixture for each test, so settings staged in one test do not reach the
// next.
class RenderStagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Hub without
    // checking it.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
  }

  FKelvoTestEngine Engine;
  // Borrowed from Engine, which is declared first and has to stay alive while the hub is used.
  UKelvoSubsystem* Hub = nullptr;
};

TEST_F(RenderStagingTest, AStagedJobComposesOnTheSettingsFileLevelWithTheLightsOff) {
  FKelvoRenderChoices Choices;
  Choices.ModelFile = FString("/models/chair.glb");
  Choices.LightRig = FString("Studio");
  FKelvoSettings Base;
  // The base wants the lights on, so the check of GetShowLights below depends on staging to turn
  // them off.
  Base.ShowLights = true;
  Hub->GetRenderStaging().StageJob(Choices, Base);
  EXPECT_EQ(Hub->GetModelFileToImport(), "/models/chair.glb");
  EXPECT_EQ(Hub->GetCompositedSettings().CurrentLightRig, FString("Studio"));
  EXPECT_FALSE(Hub->GetShowLights());
  // Without a subject no model is held.
  EXPECT_FALSE(Hub->GetRenderStaging().HoldsModel("/models/chair.glb"));
}

TEST_F(RenderStagingTest, OutputNamesAreCompletedFromWhatIsShown) {
  auto* Rig = NewObject<UKelvoLightRig>(Hub);
  Rig->Name = "Three point";
  auto* Preset = NewObject<UCameraPreset>(Hub);
  Preset->Name = "Front";
  Hub->AccessLevel(ESettingsLevelEnum::SL_Default).LightRigs.Add("rig-id", Rig);
  Hub->AccessLevel(ESettingsLevelEnum::SL_Default).CameraPresets.Add("preset-id", Preset);
  // Composed once after both additions, before any name is looked up.
  Hub->CompositeSettings();
  const IKelvoRenderStaging& Staging = Hub->GetRenderStaging();

  // The rig was stored as "rig-id" and is asked for as "RIG-ID", so the lookup has to ignore case.
  // Ids give way to the objects' own names, while the scene and file pass through untouched.
  const FKelvoRenderNames Named = Staging.CompleteNames({"Pack:Row", "/models/a.glb", "RIG-ID", "preset-id"});
  EXPECT_EQ(Named.Scene, "Pack:Row");
  EXPECT_EQ(Named.ModelFile, "/models/a.glb");
  EXPECT_EQ(Named.LightRig, "Three point");
  EXPECT_EQ(Named.CameraPreset, "Front");

  // Unknown ids stay as they are while no rig is current; empty names take what is shown.
  const FKelvoRenderNames Unknown = Staging.CompleteNames({"", "", "nowhere", "no-preset"});
  EXPECT_EQ(Unknown.Scene, Hub->GetCurrentSceneRowName().ToString());
  // No subject is loaded in this test, so the completed file name is still empty.
  EXPECT_EQ(Unknown.ModelFile, "");
  // A precondition of the next check: with a current rig, its name would replace the unknown id.
  ASSERT_EQ(Hub->GetCurrentLightRig(), nullptr);
  EXPECT_EQ(Unknown.LightRig, "nowhere");
  // A camera preset has no fallback to a current one, so an unknown id is kept in any case.
  EXPECT_EQ(Unknown.CameraPreset, "no-preset");
}

}  // namespace
