/*
 * Runs whole render queues and checks the order of the hub's events, the window title, the exit
 * code, the files written and the life of the pipeline object. Jobs go in through the hub's
 * RenderJobs, which queues them and starts an executor; the tests then tick the engine until the
 * run ends. The ending depends on the mode: an attended run logs "Finish" and leaves the engine
 * running, an automated one requests an exit and logs no "Finish". Handlers on the executor or
 * pipeline are bound after RenderJobs, once those objects exist.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/framework/CoreDelegates.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "render/pipeline/KelvoRenderPipelineSetting.h"
#include "render/pipeline/KelvoRenderPipelineExecutor.h"
#include "engine/core/Log.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/LightActors.h"
#include "engine/framework/LightComponent.h"
#include "engine/framework/GameViewportClient.h"
#include "render/tests/RenderTestFixture.h"
#include "render/tests/RenderTestStill.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

class RenderExecutorTest : public kelvo::test::FRenderTestFixture {
 protected:
  // Starts a run of Jobs whose first job cannot finish within any test (its
  // render warm-up is far longer) and ticks until its pipeline produces
  // frames: the executor, or null when it does not get there.
  UKelvoRenderPipelineExecutor* StartBusyRun(const std::vector<FRenderJob>& Jobs, bool bAutomated = true) {
    AddSubject();
    StillConfig->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>()->RenderWarmUpCount = 1000000;
    FKelvoSubsystemTestAccess::SetAutomated(*Hub, bAutomated);
    FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, bAutomated);
    Hub->RenderJobs(Jobs);
    auto* Executor = Cast<UKelvoRenderPipelineExecutor>(
        GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>()->GetActiveExecutor());
    // Null covers both failures, no executor of this class and no frames within the tick budget,
    // so callers need a single check.
    if (!Executor) return nullptr;
    const bool bBusy = TickUntil([Executor] {
      const UMoviePipeline* Pipeline = Executor->ActiveMoviePipeline.Get();
      return Pipeline && Pipeline->GetPipelineState() == EMovieRenderPipelineState::ProducingFrames;
    });
    return bBusy ? Executor : nullptr;
  }
};

TEST_F(RenderExecutorTest, TwoJobsHideTheHudOnceAndTurnCinematicModeOnAndOffPerJob) {
  AddSubject();
  Hub->RenderJobs({Still("first"), Still("second")});
  // The sequences exist as soon as RenderJobs returns, before the test ticks. Other tests rely on
  // this to spoil one before its job starts.
  EXPECT_EQ(Hub->GetCurrentRenderPipelineSequences().size(), 2u);
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  // "Start" and "Finish" frame the run once, while CinematicOn, SceneChanged and CinematicOff
  // repeat for each job. The SceneChanged just before "Finish" belongs to the end of the run, not
  // to a job.
  const std::vector<FString> Expected = {"Start",        "CinematicOn",  "SceneChanged", "CinematicOff", "CinematicOn",
                                         "SceneChanged", "CinematicOff", "SceneChanged", "Finish"};
  EXPECT_EQ(Log, Expected);
  EXPECT_TRUE(FPaths::FileExists(Dir / "first.png"));
  EXPECT_TRUE(FPaths::FileExists(Dir / "second.png"));
  EXPECT_TRUE(Hub->GetCurrentRenderPipelineSequences().empty()) << "emptied at the end";
  EXPECT_EQ(Hub->StillRenders, 2);
  EXPECT_EQ(Hub->MonthlyTotalRenders, 2);
  EXPECT_FALSE(IsRendering());
  EXPECT_FALSE(GEngine()->IsExitRequested());
}

TEST_F(RenderExecutorTest, TheWindowTitleShowsTheJobsProgressAndComesBackAfterEachJob) {
  AddSubject();
  UGameViewportClient* Client = GEngine()->GameViewport;
  ASSERT_NE(Client, nullptr);
  Client->SetHasGameWindow(true);
  Client->SetWindowTitle("KELVO");
  // Titles takes the title at the moment a job switches cinematic mode on; Seen takes each change
  // of title noticed between ticks. The first shows that the saved title is back between jobs, the
  // second that progress was shown at all.
  std::vector<FString> Titles;
  Hub->OnCinematicModeChanged.AddLambda([&](bool bOn) {
    if (bOn) Titles.push_back(Client->GetWindowTitle());
  });
  Hub->RenderJobs({Still("first"), Still("second")});
  std::vector<FString> Seen;
  ASSERT_TRUE(TickUntil([&] {
    if (Seen.empty() || Seen.back() != Client->GetWindowTitle()) Seen.push_back(Client->GetWindowTitle());
    return RenderFinished();
  })) << "the render never finished";
  EXPECT_EQ(Client->GetWindowTitle(), "KELVO") << "restored at the end";
  EXPECT_NE(std::find(Seen.begin(), Seen.end(), "Movie Pipeline - [1/2] Jobs (0%)"), Seen.end());
  EXPECT_NE(std::find(Seen.begin(), Seen.end(), "Movie Pipeline - [2/2] Jobs (0%)"), Seen.end());
  // Each job's end puts the saved title back before the next job starts.
  EXPECT_EQ(Titles, (std::vector<FString>{"KELVO", "KELVO"}));

  // Without a window there is no title to save or show.
  Client->SetHasGameWindow(false);
  Client->SetWindowTitle("headless");
  Log.clear();
  Hub->RenderJobs({Still("third")});
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }));
  EXPECT_EQ(Client->GetWindowTitle(), "headless");
}

TEST_F(RenderExecutorTest, AnAutomatedRunQuitsAfterTheLastJobWithoutShowingTheHud) {
  AddSubject();
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, true);
  Hub->RenderJobs({Still("first"), Still("second")});
  const std::vector<UMoviePipelineExecutorJob*> Queued =
      GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>()->GetQueue()->GetJobs();
  ASSERT_EQ(Queued.size(), 2u);
  const auto WarmUp = [](UMoviePipelineExecutorJob* Job) {
    return Job->GetConfiguration()->FindSetting<UMoviePipelineAntiAliasingSetting>()->EngineWarmUpCount;
  };
  EXPECT_EQ(WarmUp(Queued[0]), 200) << "only the first job warms the engine up";
  EXPECT_EQ(WarmUp(Queued[1]), 0);
  // An automated run logs no "Finish", so RenderFinished would not turn true; the exit request is
  // the sign of its end.
  ASSERT_TRUE(TickUntil([] { return GEngine()->IsExitRequested(); })) << "no quit";
  const std::vector<FString> Expected = {"Start",       "CinematicOn",  "SceneChanged", "CinematicOff",
                                         "CinematicOn", "SceneChanged", "CinematicOff"};
  EXPECT_EQ(Log, Expected);
  EXPECT_EQ(GEngine()->GetExitCode(), 0);
  EXPECT_TRUE(FPaths::FileExists(Dir / "second.png"));
}

TEST_F(RenderExecutorTest, AFinishedJobLeavesNoPipelineBehind) {
  AddSubject();
  const auto LivePipelines = [] {
    int32 Count = 0;
    FUObjectArray::Get().ForEachObject([&Count](const UObject* Object) {
      if (Object->IsA<UMoviePipeline>()) ++Count;
    });
    return Count;
  };
  Hub->RenderJobs({Still("first"), Still("second"), Still("third")});
  std::vector<int32> DuringRun;
  ASSERT_TRUE(TickUntil([&] {
    // Counted before the end is tested, so the last state is in the list too. With three jobs,
    // pipelines that piled up would show as 2 or 3 here.
    DuringRun.push_back(LivePipelines());
    return RenderFinished();
  })) << "the render never finished";
  CollectGarbage();
  EXPECT_EQ(LivePipelines(), 0);
  for (const int32 Count : DuringRun) EXPECT_LE(Count, 1) << "a finished job's pipeline is freed before the next job's";
  EXPECT_TRUE(FPaths::FileExists(Dir / "third.png"));
}

TEST_F(RenderExecutorTest, AnAutomatedRunWithAFailedJobEndsWithAFailure) {
  AddSubject();
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, true);
  Hub->RenderJobs({Still("gone")});
  // The job's sequence is gone before the job starts: it cannot load.
  for (ULevelSequence* Sequence : Hub->GetCurrentRenderPipelineSequences()) Sequence->MarkAsGarbage();
  CollectGarbage();
  ASSERT_TRUE(TickUntil([] { return GEngine()->IsExitRequested(); })) << "no quit";
  // The exit code is how an unattended run reports its result: 0 when the jobs succeed, 1 when one
  // fails, is interrupted, or none can render.
  EXPECT_EQ(GEngine()->GetExitCode(), 1);
  EXPECT_FALSE(FPaths::FileExists(Dir / "gone.png"));
}

// The job is named by its Name, which the user gave it, not by its output file.
TEST_F(RenderExecutorTest, AFailedJobIsNamedByItsName) {
  AddSubject();
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, true);
  FRenderJob Job = Still("front");
  // Still gives the job the name "front" and the file front.png. Changing just the name afterwards
  // leaves "front" to the file alone, so the log line shows which of the two it used.
  Job.Name = "Front view";
  FScopedLogCapture Capture;
  Hub->RenderJobs({Job});
  for (ULevelSequence* Sequence : Hub->GetCurrentRenderPipelineSequences()) Sequence->MarkAsGarbage();
  CollectGarbage();
  ASSERT_TRUE(TickUntil([] { return GEngine()->IsExitRequested(); })) << "no quit";
  EXPECT_TRUE(Capture.Contains("Render job 'Front view' failed")) << "the log names the job";
  EXPECT_FALSE(Capture.Contains("Render job 'front'"));
}

// At the screen a job naming a row the user does not have renders what is
// current, as before, and the log says so.
TEST_F(RenderExecutorTest, AnAttendedJobNamingAMissingHdrRowKeepsTheFallbackAndSaysSo) {
  AddSubject();
  FRenderJob Job = Still("fallback");
  Job.Settings.CurrentHDR = FName("SceneHDR:Nope");
  FScopedLogCapture Capture;
  Hub->RenderJobs({Job});
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  EXPECT_TRUE(FPaths::FileExists(Dir / "fallback.png"));
  EXPECT_TRUE(
      Capture.Contains("render job 'fallback': \"CurrentHDR\" \"SceneHDR:Nope\" names no HDR row of this "
                       "account; it renders with what is current instead"));
  EXPECT_FALSE(GEngine()->IsExitRequested());
}

TEST_F(RenderExecutorTest, AnAutomatedRunWithNothingToRenderEndsWithAFailureAtOnce) {
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, true);
  FRenderJob Flat = Still("flat");
  // A height of 0 keeps the only job from being rendered, which leaves an automated run with
  // nothing to do. The exit is checked without a single tick, so the hub has to ask for it inside
  // RenderJobs.
  Flat.ResY = 0;
  Hub->RenderJobs({Flat});
  EXPECT_TRUE(GEngine()->IsExitRequested());
  EXPECT_EQ(GEngine()->GetExitCode(), 1);
}

// Quitting with the first job rendering and a second queued, attended or
// unattended (the parameter): the first is reported interrupted, the second
// never starts, and the render is not reported a success.
class RenderExecutorQuitTest : public RenderExecutorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RenderExecutorQuitTest, QuittingMidRenderInterruptsTheJobAndStartsNoOther) {
  const bool bAutomated = GetParam();
  UKelvoRenderPipelineExecutor* Executor = StartBusyRun({Still("first"), Still("second")}, bAutomated);
  ASSERT_NE(Executor, nullptr) << "the pipeline never produced frames";
  // Kept aside because the executor clears its own reference during the broadcast, while the
  // pipeline's final state is still read after it.
  UMoviePipeline* Pipeline = Executor->ActiveMoviePipeline.Get();
  // Empty means not reported at all, which a plain flag could not tell from a reported failure;
  // the same goes for bRenderSucceeded.
  std::optional<FMoviePipelineOutputData> JobResult;
  Pipeline->OnMoviePipelineWorkFinishedDelegateNative.AddLambda(
      [&](const FMoviePipelineOutputData& Data) { JobResult = Data; });
  std::optional<bool> bRenderSucceeded;
  Executor->OnExecutorFinishedDelegate.AddLambda(
      [&](UMoviePipelineExecutorBase*, bool bSuccess) { bRenderSucceeded = bSuccess; });
  // Drops "Start", "CinematicOn" and whatever else the set-up logged, so that the list checked
  // below holds just what quitting adds.
  Log.clear();
  FScopedLogCapture Capture;

  // The checks up to the loop of ticks run straight after the broadcast, so its handlers must shut
  // the pipeline down and report both results within this call.
  FCoreDelegates::OnPreExit.Broadcast();
  EXPECT_EQ(Pipeline->GetPipelineState(), EMovieRenderPipelineState::Finished) << "shut down before the exit";
  EXPECT_EQ(Executor->ActiveMoviePipeline.Get(), nullptr) << "the job was reported finished";
  ASSERT_TRUE(JobResult.has_value());
  EXPECT_TRUE(JobResult->bInterrupted);
  EXPECT_FALSE(JobResult->bSuccess);
  EXPECT_EQ(bRenderSucceeded, std::optional<bool>(false));
  EXPECT_TRUE(Capture.Contains("Render job 'first' was interrupted: the application is quitting"));
  EXPECT_FALSE(Capture.Contains("finished successfully"));
  for (int32 Frame = 0; Frame < 10; ++Frame) Engine.GetLoop().Tick();
  // The second job's setup (cinematic mode, its scene composite) never ran.
  const std::vector<FString> Expected =
      bAutomated ? std::vector<FString>{"CinematicOff"} : std::vector<FString>{"CinematicOff", "Finish"};
  // In both modes the running job's cinematic mode is switched off, but only the attended run goes
  // on to "Finish". No SceneChanged appears, unlike at a normal end.
  EXPECT_EQ(Log, Expected);
  EXPECT_FALSE(IsRendering());
  EXPECT_FALSE(FPaths::FileExists(Dir / "second.png"));
  EXPECT_EQ(GEngine()->IsExitRequested(), bAutomated) << "only the unattended run ends itself";
  if (bAutomated) {
    EXPECT_EQ(GEngine()->GetExitCode(), 1) << "an interrupted unattended run fails";
  }
}

INSTANTIATE_TEST_SUITE_P(AttendedAndUnattended, RenderExecutorQuitTest, ::testing::Bool());

// The quit is asked for while the first job renders; the pre-exit event has not come yet.
TEST_F(RenderExecutorTest, AJobDueAfterAQuitRequestDoesNotStart) {
  AddSubject();
  Hub->RenderJobs({Still("first"), Still("second")});
  // A request alone does not interrupt: the first job still writes its file, and only the second
  // is held back. The pre-exit event in the test above, by contrast, cuts the running job short.
  GEngine()->RequestExit(0);
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  EXPECT_EQ(Log, (std::vector<FString>{"Start", "CinematicOn", "SceneChanged", "CinematicOff", "Finish"}));
  EXPECT_TRUE(FPaths::FileExists(Dir / "first.png"));
  EXPECT_FALSE(FPaths::FileExists(Dir / "second.png"));
}

// The fixture's engine goes down with the pipeline still producing frames,
// as when the user quits mid-render: nothing may outlive what it uses.
TEST_F(RenderExecutorTest, TearingDownMidRenderLeavesNothingRunning) {
  // The render is still running when the body ends, and the real trial is the fixture's
  // destruction: Engine goes first, and the Log and Dir that the shutdown may still write into go
  // after it.
  ASSERT_NE(StartBusyRun({Still("first"), Still("second")}), nullptr) << "the pipeline never produced frames";
  EXPECT_TRUE(IsRendering());
}

TEST_F(RenderExecutorTest, AStillWithAlphaMaskIsOpaqueOnlyOnTheSubject) {
  AddSubject();
  Hub->RenderJobs({Still("alpha", true), Still("opaque", false)});
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";

  const TOptional<FDecodedImage> Alpha = ReadImage(Dir / "alpha.png");
  ASSERT_TRUE(Alpha.has_value()) << "alpha.png";
  ASSERT_EQ(Alpha->Width, 32);
  ASSERT_EQ(Alpha->Height, 24);
  EXPECT_EQ(At(*Alpha, 16, 12).A, 255) << "the subject";
  EXPECT_EQ(At(*Alpha, 1, 1).A, 0) << "the background";
  EXPECT_EQ(At(*Alpha, 30, 22).A, 0) << "the background";

  const TOptional<FDecodedImage> Opaque = ReadImage(Dir / "opaque.png");
  ASSERT_TRUE(Opaque.has_value()) << "opaque.png";
  for (const auto& [X, Y] : std::vector<std::pair<int32, int32>>{{16, 12}, {1, 1}, {30, 22}})
    EXPECT_EQ(At(*Opaque, X, Y).A, 255) << X << "," << Y;
}

TEST_F(RenderExecutorTest, JobsThatCannotRenderAreSkippedAndNotCounted) {
  // Each job has its own reason to be left out: no output file, a height of 0, and the movie type,
  // while the fixture sets up just a still configuration.
  FRenderJob NoFile = Still("nofile");
  NoFile.OutputFile.reset();
  FRenderJob Flat = Still("flat");
  Flat.ResY = 0;
  FRenderJob Movie = Still("movie");
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  Hub->RenderJobs({NoFile, Flat, Movie});
  EXPECT_TRUE(Hub->GetCurrentRenderPipelineSequences().empty());
  EXPECT_EQ(Hub->StillRenders + Hub->AnimationRenders + Hub->MonthlyTotalRenders, 0);
  // The copy of an empty queue still advances the serial, so an executor runs and ends at once.
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }, 100));
  // The run's own events are logged, with no cinematic ones because no job began. A list of
  // skipped jobs thus differs from an empty list, which logs nothing.
  EXPECT_EQ(Log, (std::vector<FString>{"Start", "SceneChanged", "Finish"}));

  Log.clear();
  Hub->RenderJobs({});
  for (int32 Frame = 0; Frame < 10; ++Frame) Engine.GetLoop().Tick();
  EXPECT_TRUE(Log.empty()) << "an empty list starts nothing";
}

TEST_F(RenderExecutorTest, APathTracedJobRendersOnlyWithAPathTracer) {
  AddSubject();
  StillConfig->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  StillConfig->FindOrAddSetting<UKelvoRenderPipelineSetting>()->PathTraceSpatialSamples = 4;
  std::vector<FString> Errors;
  Hub->RenderJobs({Still("traced")});
  auto* Subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  ASSERT_NE(Subsystem->GetActiveExecutor(), nullptr);
  Subsystem->GetActiveExecutor()->OnExecutorErroredDelegate.AddLambda(
      [&](UMoviePipelineExecutorBase*, UMoviePipeline*, bool, FString Reason) { Errors.push_back(Reason); });
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  // The run ends in both kinds of build; only the outcome differs. With a path tracer the file
  // appears; without one the job reports an error rather than falling back to another pass.
  if (IsMoviePipelinePathTracerAvailable()) {
    EXPECT_TRUE(FPaths::FileExists(Dir / "traced.png"));
    return;
  }
  EXPECT_FALSE(FPaths::FileExists(Dir / "traced.png")) << "nothing else is rendered in its place";
  ASSERT_FALSE(Errors.empty());
}

// The job configuration turns the denoisers on unless its render setting
// says otherwise; the path-traced pass follows it, so the same few samples
// come out smoother by default.
TEST_F(RenderExecutorTest, APathTracedStillIsDenoisedUnlessTheConfigurationTurnsTheDenoisersOff) {
  if (!IsMoviePipelinePathTracerAvailable()) GTEST_SKIP() << "this build has no path tracer";
  AddSubject();
  // A large light close to the square and at a slant: its samples vary, so few of them leave grain.
  auto* Light = Engine.GetWorld()->SpawnActor<ALight>(APointLight::StaticClass(), FVector(240, 0, 120), FRotator());
  ASSERT_NE(Light, nullptr);
  auto* Component = Cast<UPointLightComponent>(Light->GetRootComponent());
  ASSERT_NE(Component, nullptr);
  Component->SetIntensity(2000.0f);
  Component->SetSourceRadius(60.0f);
  StillConfig->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  auto* Setting = StillConfig->FindOrAddSetting<UKelvoRenderPipelineSetting>();
  Setting->PathTraceSpatialSamples = 4;
  const auto Render = [this](const FString& Name) {
    FRenderJob Job = Still(Name);
    Job.ResX = 96;
    Job.ResY = 72;
    Hub->RenderJobs({Job});
    EXPECT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
    return kelvo::test::ReadImage(Dir / (Name + ".png"));
  };
  const auto Clean = Render("clean");
  // The default is left alone for the first image. The same setting object is then changed for the
  // second, so the denoisers are the one thing that differs.
  Setting->bUseDenoisers = false;
  const auto Grainy = Render("grainy");
  ASSERT_TRUE(Clean && Grainy);
  ASSERT_EQ(Clean->BGRA.size(), Grainy->BGRA.size());
  // Differences between horizontal neighbours inside the lit square (away
  // from its edges): there grain makes most of them.
  const auto Roughness = [](const FDecodedImage& Image) {
    // Green is the second byte of each BGRA pixel. In a picture 96 wide, X = 2 and Y = 1 give (96
    // + 2) * 4 + 1 = 393.
    const auto Green = [&](int32 X, int32 Y) {
      return int(Image.BGRA[(size_t(Y) * size_t(Image.Width) + size_t(X)) * 4 + 1]);
    };
    double Sum = 0.0;
    // These bounds keep the window below within the picture: at X = 3 it reaches back to column 0,
    // at Y = 2 up to row 0.
    for (int32 Y = 2; Y < Image.Height - 2; ++Y)
      for (int32 X = 3; X < Image.Width - 3; ++X) {
        bool bInside = true;
        // A pixel counts only if its whole neighbourhood is lit. The window reaches 3 to the left
        // but 2 to the right because the pixel at X - 1 is compared too, and it needs the same
        // margin of 2 as the one at X.
        for (int32 Dy = -2; Dy <= 2; ++Dy)
          for (int32 Dx = -3; Dx <= 2; ++Dx) bInside = bInside && Green(X + Dx, Y + Dy) > 8;
        if (bInside) Sum += std::abs(Green(X, Y) - Green(X - 1, Y));
      }
    // The sum is not divided by the number of pixels, so two results compare only for images of
    // equal size, which is asserted above.
    return Sum;
  };
  // Without a lit area both sums would be 0, and this check tells that case apart. As an example,
  // a grainy sum of 1000 asks for a denoised sum below 500.
  EXPECT_GT(Roughness(*Grainy), 0.0);
  EXPECT_LT(Roughness(*Clean), 0.5 * Roughness(*Grainy))
      << "denoised " << Roughness(*Clean) << ", not denoised " << Roughness(*Grainy);
}

TEST_F(RenderExecutorTest, APathTracedStillRefusesASampleCountBelowOneFromTheRenderSetting) {
  if (!IsMoviePipelinePathTracerAvailable()) GTEST_SKIP() << "this build has no path tracer";
  AddSubject();
  StillConfig->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  // 0 lies just under the least accepted count of 1. It is not raised to a usable value: the job
  // fails, the log gives the number, and no file is written.
  StillConfig->FindOrAddSetting<UKelvoRenderPipelineSetting>()->PathTraceSpatialSamples = 0;
  std::vector<FString> Errors;
  FScopedLogCapture Capture;
  Hub->RenderJobs({Still("none")});
  auto* Subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  ASSERT_NE(Subsystem->GetActiveExecutor(), nullptr);
  Subsystem->GetActiveExecutor()->OnExecutorErroredDelegate.AddLambda(
      [&](UMoviePipelineExecutorBase*, UMoviePipeline*, bool, FString Reason) { Errors.push_back(Reason); });
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  EXPECT_FALSE(FPaths::FileExists(Dir / "none.png")) << "no image from a refused sample count";
  EXPECT_FALSE(Errors.empty()) << "the job failed";
  EXPECT_TRUE(Capture.Contains("PathTraceSpatialSamples is 0; the path tracer needs at least 1 sample per pixel"));
}

}  // namespace
