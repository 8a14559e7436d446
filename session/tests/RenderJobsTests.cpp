/*
 * Tests the hub's list of render jobs and the level sequences built from a job. The fixture gives
 * a test its own engine and hub and records the hub's change broadcasts as pairs, so a test can
 * compare both the list and what listeners were told. List tests assign BatchRenderJobs directly,
 * which broadcasts nothing, and then call the hub's add, remove, replace or duplicate methods.
 * Sequence tests pass a job to GenerateJobLevelSequence and check the returned sequence together
 * with the two flags it writes by reference.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/framework/Pawn.h"
#include "engine/sequencer/LevelSequence.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// Only the pawn class is set here, to the framework's plain APawn, so these tests rely on no pawn
// behaviour of the session.
class ARenderJobsTestGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ARenderJobsTestGameMode, AKelvoGameModeBase)
 public:
  ARenderJobsTestGameMode() { DefaultPawnClass = APawn::StaticClass(); }
};

}  // namespace

// Stands at global scope between two blocks of the unnamed namespace; the class name still
// resolves, because members of an unnamed namespace are visible in the enclosing scope.
KELVO_IMPLEMENT_CLASS(ARenderJobsTestGameMode, "RenderJobsTestGameMode", "/Script/KELVOTests")

namespace {

using FChange = std::pair<bool, int32>;

class RenderJobListTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so tests may use Hub without a null
  // check.
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Hub->OnRenderJobsChanged.AddLambda([this](bool bUpdated, int32 Index) { Changes.emplace_back(bUpdated, Index); });
  }
  // Passing std::nullopt leaves the type unset, which the replace test needs for a job that fits
  // neither the still nor the movie slot.
  static FRenderJob Named(const char* Name, TOptional<ERenderJobTypeEnum> Type = ERenderJobTypeEnum::RT_STILL) {
    FRenderJob Job;
    Job.Name = Name;
    Job.Type = Type;
    return Job;
  }
  std::vector<FString> BatchNames() const {
    std::vector<FString> Names;
    for (const FRenderJob& Job : Hub->BatchRenderJobs) Names.push_back(Job.GetName());
    return Names;
  }

  // Built with the fixture, and GoogleTest builds a new fixture for each test, so jobs and presets
  // do not carry over between tests.
  FKelvoTestEngine Engine{"", ARenderJobsTestGameMode::StaticClass()};
  UKelvoSubsystem* Hub = nullptr;
  std::vector<FChange> Changes;
};

// First is read only before the second add, since growing the list may move its elements and
// invalidate the reference.
TEST_F(RenderJobListTest, AddedJobsAreDefaultStillsAnnouncedByTheirIndex) {
  FRenderJob& First = Hub->AddNewRenderJob();
  EXPECT_EQ(First.Type, ERenderJobTypeEnum::RT_STILL);
  EXPECT_TRUE(First.bEnabled);
  EXPECT_FALSE(First.OutputFile.has_value());
  Hub->AddNewRenderJob();
  EXPECT_EQ(Hub->BatchRenderJobs.size(), 2u);
  EXPECT_EQ(Changes, (std::vector<FChange>{{false, 0}, {false, 1}}));
}

TEST_F(RenderJobListTest, RemoveChecksTheIndexAndReportsOnlyARealRemoval) {
  Hub->BatchRenderJobs = {Named("a"), Named("b"), Named("c")};
  struct FCase {
    int32 Index;
    bool bRemoved;
    std::vector<FString> After;
  };
  // The cases share one list, so their order matters. Index 3 is just past the end of three jobs;
  // removing 1 takes "b", then 0 takes "a", which leaves index 1 outside a list holding only "c".
  // The last case asks for index 0 of an empty list.
  const FCase Cases[] = {
      {3, false, {"a", "b", "c"}},
      {-1, false, {"a", "b", "c"}},
      {1, true, {"a", "c"}},
      {0, true, {"c"}},
      {1, false, {"c"}},
      {0, true, {}},
      {0, false, {}},
  };
  for (const FCase& Case : Cases) {
    Changes.clear();
    EXPECT_EQ(Hub->RemoveRenderJob(Case.Index), Case.bRemoved) << Case.Index;
    EXPECT_EQ(BatchNames(), Case.After) << Case.Index;
    // A removal is announced with -1 rather than the position removed, and a refused one is not
    // announced.
    const std::vector<FChange> Expected = Case.bRemoved ? std::vector<FChange>{{false, -1}} : std::vector<FChange>{};
    EXPECT_EQ(Changes, Expected) << Case.Index;
  }
}

TEST_F(RenderJobListTest, ReplaceFallsBackToTheStillOrMovieJobByType) {
  struct FCase {
    const char* Label;
    int32 Index;
    FRenderJob Job;
    bool bReplaced;
    const char* Batch1;
    const char* Still;
    const char* Movie;
  };
  // The batch holds two jobs, so 2, -1 and 7 lie outside it and the job's type picks the slot.
  // Without a type there is no slot to fall back to and nothing is replaced.
  const FCase Cases[] = {
      {"batch index", 1, Named("new"), true, "new", "still", "movie"},
      {"outside, still", 2, Named("new"), true, "b", "new", "movie"},
      {"outside, movie", -1, Named("new", ERenderJobTypeEnum::RT_MOVIE), true, "b", "still", "new"},
      {"outside, no type", 7, Named("new", std::nullopt), false, "b", "still", "movie"},
  };
  for (const FCase& Case : Cases) {
    // Restores the three places a job can land in, so that, unlike in the removal test, the cases
    // do not depend on each other.
    Hub->BatchRenderJobs = {Named("a"), Named("b")};
    Hub->StillRenderJob = Named("still");
    Hub->MovieRenderJob = Named("movie", ERenderJobTypeEnum::RT_MOVIE);
    Changes.clear();
    EXPECT_EQ(Hub->ReplaceRenderJob(Case.Index, Case.Job, false), Case.bReplaced) << Case.Label;
    EXPECT_EQ(Hub->BatchRenderJobs[1].GetName(), Case.Batch1) << Case.Label;
    EXPECT_EQ(Hub->StillRenderJob.GetName(), Case.Still) << Case.Label;
    EXPECT_EQ(Hub->MovieRenderJob.GetName(), Case.Movie) << Case.Label;
    // The broadcast repeats the index as it was asked for, even 2 or -1 when the still or movie
    // job was replaced, so a listener must not take it for a valid batch position.
    const std::vector<FChange> Expected =
        Case.bReplaced ? std::vector<FChange>{{true, Case.Index}} : std::vector<FChange>{};
    EXPECT_EQ(Changes, Expected) << Case.Label;
  }
}

TEST_F(RenderJobListTest, DuplicateAppendsAClosedCopySharingItsCameraPreset) {
  UCameraPreset* Preset = NewObject<UCameraPreset>(Hub);
  FRenderJob Source = Named("front");
  Source.bExpanded = true;
  Source.TempCameraPreset = Preset;
  Source.OutputFile = "/renders/front.png";
  Hub->BatchRenderJobs = {Source};

  Hub->DuplicateBatchRenderJob(1);
  Hub->DuplicateBatchRenderJob(-1);
  EXPECT_TRUE(Changes.empty()) << "an index outside the list does nothing";
  ASSERT_EQ(Hub->BatchRenderJobs.size(), 1u);

  Hub->DuplicateBatchRenderJob(0);
  ASSERT_EQ(Hub->BatchRenderJobs.size(), 2u);
  const FRenderJob& Copy = Hub->BatchRenderJobs[1];
  EXPECT_EQ(Copy.GetName(), "front");
  EXPECT_EQ(Copy.OutputFile, Source.OutputFile);
  EXPECT_FALSE(Copy.bExpanded);
  EXPECT_TRUE(Hub->BatchRenderJobs[0].bExpanded);
  // Both jobs point to the same preset object, so a change made to it through one shows in the
  // other.
  EXPECT_EQ(Copy.TempCameraPreset, Preset);
  EXPECT_EQ(Changes, (std::vector<FChange>{{false, 1}}));
}

TEST_F(RenderJobListTest, RenderAnimationNeedsTheApplicationsViewportClient) {
  UKelvoAnimation* Animation = NewObject<UKelvoAnimation>(Hub);
  // The animation exists and a path is given, so this refusal does not come from a missing
  // argument; the null animation below is refused as well.
  EXPECT_FALSE(Hub->RenderAnimation(Animation, "/tmp/never.mp4"));
  EXPECT_FALSE(Hub->RenderAnimation(nullptr, ""));
}

// ---- the level sequence of a job ----

TEST_F(RenderJobListTest, AStillIsFramedByItsNamedPresetElseItsOwnElseTheLiveCamera) {
  // The named preset and the job's own one carry opposite flags, smart origin for the first and
  // auto focus for the second, so the flags alone reveal which preset was used.
  const std::vector<float> NamedValues(12, 7.0f);
  const FString NamedId =
      Hub->CreateNewCameraPreset("Front", NamedValues, ESettingsLevelEnum::SL_User, /*bSmartOrigin=*/true, false);
  UCameraPreset* Own = NewObject<UCameraPreset>(Hub);
  Own->Values = std::vector<float>(12, 3.0f);
  Own->bAutoFocus = true;

  struct FCase {
    const char* Label;
    TOptional<FString> PresetId;
    UCameraPreset* Temp;
    bool bSmartOrigin;
    bool bAutoFocus;
  };
  // Only a known id selects the named preset. With "current", an unknown id or no id, the job's
  // own preset decides, and when that is null too, both flags come back false.
  const FCase Cases[] = {
      {"named preset", NamedId, Own, true, false},
      {"current, any case", FString("current"), Own, false, true},
      {"unknown id falls back to its own", FString("missing"), Own, false, true},
      {"unset", std::nullopt, Own, false, true},
      {"nothing: the live camera", FString("CURRENT"), nullptr, false, false},
  };
  for (const FCase& Case : Cases) {
    FRenderJob Job = Named("still");
    Job.CameraPresetToApply = Case.PresetId;
    Job.TempCameraPreset = Case.Temp;
    // Starting from the opposite of the expected value makes the test fail if the call leaves a
    // flag unwritten.
    bool bSmartOrigin = !Case.bSmartOrigin;
    bool bAutoFocus = !Case.bAutoFocus;
    ULevelSequence* Sequence = UKelvoSubsystem::GenerateJobLevelSequence(Job, Hub, bSmartOrigin, bAutoFocus);
    ASSERT_NE(Sequence, nullptr) << Case.Label;
    EXPECT_TRUE(Sequence->GetName().starts_with("still")) << Sequence->GetName();
    EXPECT_EQ(bSmartOrigin, Case.bSmartOrigin) << Case.Label;
    EXPECT_EQ(bAutoFocus, Case.bAutoFocus) << Case.Label;
  }
}

TEST_F(RenderJobListTest, AMovieNeedsAComposedAnimation) {
  UKelvoAnimation* Animation = Hub->CreateNewAnimation(ESettingsLevelEnum::SL_User);
  ASSERT_NE(Animation, nullptr);
  Animation->CreateKeyframe(std::vector<float>(12, 1.0f), /*bUseSmartOrigin=*/true, /*bUseAutoFocus=*/true);
  FString AnimationId;
  // Creation returns the object, not its id, so the id is found by comparing pointers.
  for (const auto& [Id, Each] : Hub->GetAnimations())
    if (Each == Animation) AnimationId = Id;
  ASSERT_FALSE(AnimationId.empty());

  FRenderJob Movie = Named("turntable", ERenderJobTypeEnum::RT_MOVIE);
  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  Movie.Settings.CurrentAnimation = "no such animation";
  EXPECT_EQ(UKelvoSubsystem::GenerateJobLevelSequence(Movie, Hub, bSmartOrigin, bAutoFocus), nullptr);
  Movie.Settings.CurrentAnimation = AnimationId;
  EXPECT_NE(UKelvoSubsystem::GenerateJobLevelSequence(Movie, Hub, bSmartOrigin, bAutoFocus), nullptr);
  // Both flags come from the keyframe created above with smart origin and auto focus on.
  EXPECT_TRUE(bSmartOrigin);
  EXPECT_TRUE(bAutoFocus);
  // The flags are still true from the previous call, so finding them false shows that they are
  // reset even when no sequence is made for a null hub.
  EXPECT_EQ(UKelvoSubsystem::GenerateJobLevelSequence(Movie, nullptr, bSmartOrigin, bAutoFocus), nullptr);
  EXPECT_FALSE(bSmartOrigin) << "the flags start false";
}

}  // namespace
