/*
 * Checks the functions through which content reads and changes a render job. The setters alter the
 * job they are given, and the getters turn fields without a value into a default text. The tests
 * therefore look at the fields directly wherever a getter would hide whether a value is set. The
 * last test calls two of the functions by name, the way the content reaches them.
 */
#include <gtest/gtest.h>

#include "render/pipeline/RenderJobFunctionLibrary.h"

namespace {

using L = URenderJobFunctionLibrary;

TEST(RenderJobFunctionLibrary, ADefaultJobAnswersTheDefaults) {
  const FRenderJob Job;
  EXPECT_EQ(L::GetRenderJobName(Job), "Job Name");
  EXPECT_EQ(L::GetRenderJobType(Job), ERenderJobTypeEnum::RT_STILL);
  // No file is set on a new job; the getter answers with empty text instead of failing.
  EXPECT_EQ(L::GetRenderOutputFile(Job), "");
  EXPECT_EQ(L::GetRenderJobResX(Job), 1920);
  EXPECT_EQ(L::GetRenderJobResY(Job), 1080);
  EXPECT_EQ(L::GetRenderJobFrameRate(Job), 30);
  // None of the four ids has been given, and "CURRENT" is what the getters answer for that.
  for (const FString& Id : {L::GetRenderJobCameraPresetID(Job), L::GetRenderJobSceneID(Job),
                            L::GetRenderJobLightRigID(Job), L::GetRenderJobAnimationID(Job)})
    EXPECT_EQ(Id, "CURRENT");
  EXPECT_FALSE(L::IsRenderJobAlphaMask(Job));
  EXPECT_TRUE(L::IsRenderJobEnabled(Job));
  // Joined with ||, so a single flag that starts out true fails the check.
  EXPECT_FALSE(L::IsRenderJobExpanded(Job) || L::IsPathTracerEnabled(Job) || L::IsAutoFrameEnabled(Job));
}

TEST(RenderJobFunctionLibrary, SettersChangeTheJobInPlace) {
  FRenderJob Job;
  L::SetRenderJobName(Job, "Vase");
  L::SetRenderJobType(Job, ERenderJobTypeEnum::RT_MOVIE);
  L::SetRenderJobOutputFile(Job, "/tmp/vase.mp4");
  // Every value here differs from the default, so a setter that did nothing would be noticed.
  L::SetRenderJobResX(Job, 10000);
  L::SetRenderJobResY(Job, 720);
  L::SetRenderJobAlphaMask(Job, true);
  L::SetRenderJobEnabled(Job, false);
  L::SetRenderJobExpanded(Job, true);
  L::SetPathTracerEnabled(Job, true);
  L::SetAutoFrameEnabled(Job, true);
  EXPECT_EQ(L::GetRenderJobName(Job), "Vase");
  EXPECT_EQ(L::GetRenderJobType(Job), ERenderJobTypeEnum::RT_MOVIE);
  EXPECT_EQ(L::GetRenderOutputFile(Job), "/tmp/vase.mp4");
  EXPECT_EQ(L::GetRenderJobResX(Job), 10000) << "stored unclamped";
  EXPECT_EQ(L::GetRenderJobResY(Job), 720);
  EXPECT_TRUE(L::IsRenderJobAlphaMask(Job));
  EXPECT_FALSE(L::IsRenderJobEnabled(Job));
  EXPECT_TRUE(L::IsRenderJobExpanded(Job) && L::IsPathTracerEnabled(Job) && L::IsAutoFrameEnabled(Job));
}

TEST(RenderJobFunctionLibrary, FrameRatesBelowOneBecomeOne) {
  // Zero and negative rates are raised to 1, the smallest rate a job can hold through this setter;
  // 1 and 60 pass unchanged.
  const struct { int32 In, Stored; } Cases[] = {{0, 1}, {-5, 1}, {1, 1}, {60, 60}};
  for (const auto& Case : Cases) {
    // A new job for each case, so a value stored by the one before cannot satisfy the check.
    FRenderJob Job;
    L::SetRenderJobFrameRate(Job, Case.In);
    EXPECT_EQ(Job.FrameRate, Case.Stored) << Case.In;
  }
}

TEST(RenderJobFunctionLibrary, IdKeywordsClearTheirFieldInAnyLetterCase) {
  FRenderJob Job;
  // A real id is stored first, so that the keyword has something to clear.
  L::SetRenderJobSceneID(Job, "SceneHDR:HDR");
  EXPECT_EQ(L::GetRenderJobSceneID(Job), "SceneHDR:HDR");
  L::SetRenderJobSceneID(Job, "current");
  // The getter answers "CURRENT" for an empty field too, so only the field itself shows that the
  // word was not stored as text.
  EXPECT_FALSE(Job.Settings.CurrentScene.has_value());
  EXPECT_EQ(L::GetRenderJobSceneID(Job), "CURRENT");

  L::SetRenderJobLightRigID(Job, "Studio");
  EXPECT_EQ(L::GetRenderJobLightRigID(Job), "Studio");
  L::SetRenderJobLightRigID(Job, "Current");
  EXPECT_FALSE(Job.Settings.CurrentLightRig.has_value());

  L::SetRenderJobAnimationID(Job, "Turntable");
  EXPECT_EQ(L::GetRenderJobAnimationID(Job), "Turntable");
  L::SetRenderJobAnimationID(Job, "CURRENT");
  EXPECT_FALSE(Job.Settings.CurrentAnimation.has_value());

  // The camera keeps "CURRENT" as text and clears only on "NONE".
  L::SetRenderJobCameraPresetID(Job, "CURRENT");
  EXPECT_EQ(Job.CameraPresetToApply, FString("CURRENT"));
  L::SetRenderJobCameraPresetID(Job, "none");
  EXPECT_FALSE(Job.CameraPresetToApply.has_value());
  // The getter gives the same answer for the stored text and for the cleared field, which is why
  // both states are checked on the field above.
  EXPECT_EQ(L::GetRenderJobCameraPresetID(Job), "CURRENT");
}

TEST(RenderJobFunctionLibrary, TheContentFindsTheFunctionsByName) {
  const UClass* Class = URenderJobFunctionLibrary::StaticClass();
  FRenderJob Job;
  // The lookup goes by text and signature, so renaming a function or changing its parameters
  // breaks content that still compiles nowhere near it. The first parameter is an object that
  // these functions can do without, hence the nullptr in the calls.
  const auto* SetRate = Class->FindFunction<void(UObject*, FRenderJob&, int32)>("SetRenderJobFrameRate");
  ASSERT_NE(SetRate, nullptr);
  (*SetRate)(nullptr, Job, 24);
  const auto* GetRate = Class->FindFunction<int32(UObject*, const FRenderJob&)>("GetRenderJobFrameRate");
  ASSERT_NE(GetRate, nullptr);
  // Reads back the 24 that the other looked-up function stored, so both act on the same job and
  // not on a copy.
  EXPECT_EQ((*GetRate)(nullptr, Job), 24);
}

}  // namespace
