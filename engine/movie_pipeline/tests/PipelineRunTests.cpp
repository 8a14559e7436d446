/*
 * Runs whole renders of small scenes and checks the files on disk, the reports and the state left
 * behind. Most tests add jobs and call scene.Render(), which comes back with the executor
 * finished. Tests that look into the middle of a run start the executor or a pipeline themselves
 * and step it with scene.Loop.Tick(). The file counts rely on the scene's folder holding nothing
 * but that scene's output.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/ConsoleManager.h"
#include "engine/core/FileHelper.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/framework/Engine.h"
#include "engine/image/Material.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/CameraActors.h"
#include "engine/framework/World.h"
#include "engine/image/ImageDecoder.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineConsoleVariableSetting.h"
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/movie_pipeline/tests/PipelineTestScene.h"

namespace {

TOptional<FDecodedImage> ReadImage(const FString& path) {
  std::vector<uint8> bytes;
  // An empty result covers a file that is missing or cannot be read, so callers check has_value()
  // before touching pixels.
  if (!FFileHelper::LoadFileToArray(bytes, path)) return std::nullopt;
  return FImageDecoder::Decode(bytes);
}

std::size_t CountFiles(const FString& folder) {
  std::error_code ec;
  std::size_t count = 0;
  // With the error code, a folder that does not exist yields an empty range instead of an
  // exception, so the count is 0 before anything has been written.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

TEST(MoviePipelineRun, AThreeFrameSequenceWritesThreeNamedFilesAndReportsThem) {
  FPipelineTestScene scene(3);
  scene.AddJob("front");
  UTestPipelineExecutor* executor = scene.Render();
  ASSERT_EQ(executor->FinishedCount, 1);
  EXPECT_TRUE(executor->bSuccess);
  EXPECT_TRUE(executor->Errors.empty());
  ASSERT_EQ(executor->Finished.size(), 1u);
  const FMoviePipelineOutputData& result = executor->Finished[0];
  EXPECT_TRUE(result.bSuccess);
  EXPECT_FALSE(result.bInterrupted);
  const std::vector<FString> expected = {scene.Dir / "TestSequence.0000.png", scene.Dir / "TestSequence.0001.png",
                                         scene.Dir / "TestSequence.0002.png"};
  // The report must list the files in frame order, since the vectors are compared element by
  // element.
  EXPECT_EQ(result.GetOutputFiles(), expected);
  EXPECT_EQ(CountFiles(scene.Dir.Get()), 3u);
  for (const FString& file : expected) {
    TOptional<FDecodedImage> image = ReadImage(file);
    ASSERT_TRUE(image.has_value()) << file;
    EXPECT_EQ(image->Width, 8);
    EXPECT_EQ(image->Height, 6);
    // Byte 3 is the alpha of the first pixel, as the pixels are stored as B, G, R, A.
    EXPECT_EQ(image->BGRA[3], 255) << "no alpha asked for: opaque";
  }
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  EXPECT_FALSE(subsystem->IsRendering());
  // The pipeline can still be queried through the report after the run.
  EXPECT_EQ(result.Pipeline->GetPipelineState(), EMovieRenderPipelineState::Finished);
}

TEST(MoviePipelineRun, EveryPassOfAFrameGetsItsOwnFileAndALayerCarriesCoverageAsAlpha) {
  FPipelineTestScene scene(1);
  UMoviePipelineExecutorJob* job = scene.AddJob("alpha");
  // The added layer makes a second output pass. With two passes the names carry the pass,
  // "FinalImage" and "FinalImageSubjectLayer", where the single pass of the test above is named by
  // sequence and frame alone.
  job->GetConfiguration()->FindSetting<UMoviePipelineDeferredPass>()->StencilLayers.push_back(FName("SubjectLayer"));
  UTestPipelineExecutor* executor = scene.Render();
  ASSERT_EQ(executor->Finished.size(), 1u);
  const std::vector<FString> expected = {scene.Dir / "TestSequence.FinalImage.0000.png",
                                         scene.Dir / "TestSequence.FinalImageSubjectLayer.0000.png"};
  EXPECT_EQ(executor->Finished[0].GetOutputFiles(), expected);
  TOptional<FDecodedImage> layer = ReadImage(expected[1]);
  ASSERT_TRUE(layer.has_value());
  // No actor was put into the layer, so its coverage, and with it the alpha, is 0. An opaque 255
  // here would mean that the coverage did not reach the file.
  EXPECT_EQ(layer->BGRA[3], 0) << "nothing of the world is in the layer";
}

// One sample a frame, as movies render: the lens still blurs, because the
// rasteriser is called from several points of the lens for the frame.
TEST(MoviePipelineRun, AOneSampleFrameOfAFocusedCineCameraBlursWhatIsOutOfFocus) {
  FPipelineTestScene scene(1);
  // A white wall filling the right half of the view, 5 m in front of the camera.
  AActor* wall = scene.World()->SpawnActor<AActor>();
  auto* mesh = wall->AddComponent<UProceduralMeshComponent>("Wall");
  wall->SetRootComponent(mesh);
  mesh->RegisterComponent();
  // The quad's two triangles are listed in both windings, 0-1-2 and 0-2-1 for the first, so the
  // wall shows whichever side faces the camera.
  ASSERT_TRUE(mesh->CreateMeshSection_LinearColor(0, {{0, 0, -900}, {0, 900, -900}, {0, 900, 1100}, {0, 0, 1100}},
                                                  {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, {}, {}, {}, {}, {}, {}, {},
                                                  false));
  UMaterial* white = NewObject<UMaterial>(nullptr, FName("M_WhiteWall"));
  // Unlit keeps the wall evenly bright, so grey pixels come from its edge and not from shading.
  white->ShadingModel = EMaterialShadingModel::MSM_Unlit;
  white->Defaults.Vectors.Add(FName("BaseColor"), FLinearColor(1, 1, 1, 1));
  mesh->SetMaterial(0, white);
  UCineCameraComponent* lens = scene.Camera->GetCineCameraComponent();
  ASSERT_NE(lens, nullptr);
  // A wide aperture makes the blur large enough to measure in an image only 64 pixels wide.
  lens->SetCurrentAperture(1.2f);
  // Pixels of the middle row between black and white: the edge's width.
  const auto Soft = [&](const char* name, ECameraFocusMethod method) {
    // Starts from the lens's present settings, so that only the method and the distance change
    // between the two renders.
    FCameraFocusSettings focus = lens->FocusSettings;
    focus.FocusMethod = method;
    focus.ManualFocusDistance = 60.0f;
    lens->SetFocusSettings(focus);
    UMoviePipelineExecutorJob* job = scene.AddJob(name);
    job->GetConfiguration()->GetOutputSettings()->OutputResolution = FIntPoint(64, 8);
    // Naming the file after the case keeps the second render from landing on the first one's file.
    job->GetConfiguration()->GetOutputSettings()->FileNameFormat = name;
    scene.Render();
    // Without this the second call would render the first job again as well.
    scene.Queue()->DeleteAllJobs();
    const TOptional<FDecodedImage> image = ReadImage(scene.Dir / (FString(name) + ".png"));
    EXPECT_TRUE(image.has_value()) << name;
    int32 count = 0;
    // The loop also tests the optional, because EXPECT_TRUE does not stop the function when the
    // image is missing.
    for (int32 x = 0; image && x < image->Width; ++x) {
      // Green byte of column x in row 4 of 8: for x = 10 at width 64 the index is (4 * 64 + 10) *
      // 4 + 1 = 1065.
      const uint8 g = image->BGRA[(static_cast<std::size_t>(4) * image->Width + x) * 4 + 1];
      // The margins of 10 at either end keep nearly black and nearly white pixels from counting as
      // part of the edge.
      count += g > 10 && g < 245;
    }
    return count;
  };
  const int32 sharp = Soft("sharp", ECameraFocusMethod::Disable);
  const int32 blurred = Soft("blurred", ECameraFocusMethod::Manual);
  EXPECT_LE(sharp, 2) << "focus off: a pinhole's edge";
  // Compared with the sharp render instead of a fixed width, so the edge's own antialiasing is in
  // both numbers.
  EXPECT_GE(blurred, sharp + 4) << "focused far in front of the wall: its edge is wide";
}

TEST(MoviePipelineRun, ConsoleVariableOverridesLastExactlyAsLongAsTheJob) {
  // Registered with 1, so the override of 5 and the return to 1 can be told apart.
  IConsoleVariable* variable = IConsoleManager::Get().RegisterConsoleVariable("mp.Run.Test", 1, "test");
  FPipelineTestScene scene(2);
  UMoviePipelineExecutorJob* job = scene.AddJob("cvars");
  job->GetConfiguration()->FindOrAddSetting<UMoviePipelineConsoleVariableSetting>()->ConsoleVariables.Add("mp.Run.Test",
                                                                                                          5.0f);
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  auto* executor = NewObject<UTestPipelineExecutor>(subsystem);
  ASSERT_TRUE(subsystem->RenderQueueWithExecutorInstance(executor));
  // Read before any tick, so the override must already be in force when the call that starts the
  // render returns.
  EXPECT_EQ(variable->GetInt(), 5) << "applied when the pipeline starts";
  // The refused executor must not disturb the running one, which is still expected to finish
  // exactly once below.
  EXPECT_FALSE(subsystem->RenderQueueWithExecutorInstance(NewObject<UTestPipelineExecutor>(subsystem)))
      << "one render at a time";
  ASSERT_TRUE(scene.TickUntil([executor] { return executor->FinishedCount > 0; }));
  EXPECT_EQ(executor->FinishedCount, 1);
  EXPECT_EQ(variable->GetInt(), 1) << "restored when it ends";
}

TEST(MoviePipelineRun, WarmUpFramesComeBeforeTheFirstOutputFrameAndWriteNothing) {
  FPipelineTestScene scene(1);
  UMoviePipelineExecutorJob* job = scene.AddJob("warm");
  auto* antiAliasing = job->GetConfiguration()->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>();
  antiAliasing->EngineWarmUpCount = 3;
  antiAliasing->RenderWarmUpCount = 2;
  // Three samples per frame must not change the number of warm-up frames, which stays 3 + 2 = 5.
  antiAliasing->SpatialSampleCount = 3;
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  auto* executor = NewObject<UTestPipelineExecutor>(subsystem);
  ASSERT_TRUE(subsystem->RenderQueueWithExecutorInstance(executor));
  // One tick per warm-up frame; the folder must still be empty after the last of them.
  for (int32 i = 0; i < 5; ++i) scene.Loop.Tick();
  EXPECT_EQ(CountFiles(scene.Dir.Get()), 0u) << "five warm-up frames";
  ASSERT_TRUE(scene.TickUntil([executor] { return executor->FinishedCount > 0; }));
  ASSERT_EQ(executor->Finished.size(), 1u);
  // The output frame is numbered 0000, so the warm-up frames do not shift the numbering.
  EXPECT_EQ(executor->Finished[0].GetOutputFiles(), std::vector<FString>{scene.Dir / "TestSequence.0000.png"});
}

// Every way a job cannot render ends it as failed, once, with no file; the
// next job still renders.
TEST(MoviePipelineRun, AJobThatCannotRenderEndsFailedOnceAndTheQueueGoesOn) {
  struct FCase {
    const char* Name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each one
    // spoils a single thing in an otherwise working job.
    void (*Break)(UMoviePipelineExecutorJob&);
  } const cases[] = {
      {"missing sequence",
       [](UMoviePipelineExecutorJob& j) { j.SetSequence(FSoftObjectPath("/Game/Missing.Missing")); }},
      {"zero width",
       [](UMoviePipelineExecutorJob& j) { j.GetConfiguration()->GetOutputSettings()->OutputResolution.X = 0; }},
      {"negative height",
       [](UMoviePipelineExecutorJob& j) { j.GetConfiguration()->GetOutputSettings()->OutputResolution.Y = -5; }},
      {"zero frame rate",
       [](UMoviePipelineExecutorJob& j) {
         UMoviePipelineOutputSetting* output = j.GetConfiguration()->GetOutputSettings();
         output->bUseCustomFrameRate = true;
         // At 0 frames per second the time between two frames would be 1/0, so no frame could be
         // placed.
         output->OutputFrameRate = FFrameRate(0, 1);
       }},
      {"negative frame rate",
       [](UMoviePipelineExecutorJob& j) {
         UMoviePipelineOutputSetting* output = j.GetConfiguration()->GetOutputSettings();
         output->bUseCustomFrameRate = true;
         // A negative rate would put each frame 1/24 of a second before the previous one.
         output->OutputFrameRate = FFrameRate(-24, 1);
       }},
      {"empty range",
       [](UMoviePipelineExecutorJob& j) {
         UMoviePipelineOutputSetting* output = j.GetConfiguration()->GetOutputSettings();
         output->bUseCustomPlaybackRange = true;
         output->CustomStartFrame = 4;
         // Start and end are both 4 and the end is not part of the range, so there are no frames
         // to render.
         output->CustomEndFrame = 4;
       }},
      {"no render pass",
       [](UMoviePipelineExecutorJob& j) {
         UMoviePipelineMasterConfig* config = j.GetConfiguration();
         // Takes away the scene's one render pass, leaving a job that has frames but nothing to
         // draw them with.
         config->RemoveSetting(config->FindSetting<UMoviePipelineDeferredPass>());
       }},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FPipelineTestScene scene(1);
    // The broken job goes first, so the good one renders only if the queue moves on after a
    // failure.
    c.Break(*scene.AddJob("broken"));
    scene.AddJob("fine");
    UTestPipelineExecutor* executor = scene.Render();
    ASSERT_EQ(executor->FinishedCount, 1);
    // Checked with ASSERT because the lines below index both reports.
    ASSERT_EQ(executor->Finished.size(), 2u) << "each job reported once";
    EXPECT_FALSE(executor->Finished[0].bSuccess);
    EXPECT_FALSE(executor->Finished[0].bInterrupted) << "a failure is not an interruption";
    EXPECT_TRUE(executor->Finished[0].GetOutputFiles().empty());
    EXPECT_TRUE(executor->Finished[1].bSuccess);
    EXPECT_EQ(executor->Finished[1].GetOutputFiles().size(), 1u);
    EXPECT_FALSE(executor->bSuccess) << "a failed job fails the render";
    // The one file belongs to the good job; the broken one must not leave even a partial file.
    EXPECT_EQ(CountFiles(scene.Dir.Get()), 1u);
  }
}

TEST(MoviePipelineRun, AJobInAPipelineWithoutAWorldEndsFailed) {
  FPipelineTestScene scene(1);
  UMoviePipelineExecutorJob* job = scene.AddJob("nowhere");
  auto* pipeline = NewObject<UMoviePipeline>();  // outer: the transient package, so no world
  int32 finished = 0;
  // Starts as true, so the false expected below can only have come from the report.
  bool bSuccess = true;
  pipeline->OnMoviePipelineWorkFinishedDelegateNative.AddLambda([&](const FMoviePipelineOutputData& data) {
    ++finished;
    bSuccess = data.bSuccess;
  });
  pipeline->Initialize(job);
  // The second call checks that a pipeline already initialized does not report its job again.
  pipeline->Initialize(job);
  for (int32 i = 0; i < 5; ++i) scene.Loop.Tick();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(bSuccess);
  // Shutting down a pipeline that has already ended must not send another report, as the count
  // after it shows.
  pipeline->Shutdown();
  EXPECT_EQ(finished, 1) << "never reported twice";
}

TEST(MoviePipelineRun, ShutdownFlushesWhatWasRenderedAndReportsItInterruptedOnce) {
  FPipelineTestScene scene(5);
  UMoviePipelineExecutorJob* job = scene.AddJob("cut short");
  // Made inside the scene's world and driven by hand, without an executor, so that the test
  // decides when it stops.
  auto* pipeline = NewObject<UMoviePipeline>(scene.World());
  std::vector<FMoviePipelineOutputData> results;
  pipeline->OnMoviePipelineWorkFinishedDelegateNative.AddLambda(
      [&](const FMoviePipelineOutputData& data) { results.push_back(data); });
  pipeline->Initialize(job);
  // Each tick renders one frame, so two of the five are done when the shutdown comes.
  scene.Loop.Tick();
  scene.Loop.Tick();
  pipeline->RequestShutdown();
  pipeline->Shutdown();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].bInterrupted);
  EXPECT_FALSE(results[0].bSuccess) << "a job cut short is not a success";
  EXPECT_EQ(results[0].GetOutputFiles().size(), 2u);
  // No tick has run since Shutdown, so the files must have been flushed within that call and not
  // by a later frame.
  EXPECT_TRUE(std::filesystem::exists(results[0].GetOutputFiles()[1])) << "written before Shutdown returned";
  // Further ticks would bring out a pipeline still hooked to the loop, either by a third file or
  // by a second report.
  for (int32 i = 0; i < 5; ++i) scene.Loop.Tick();
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(CountFiles(scene.Dir.Get()), 2u) << "no frame after the shutdown";
}

TEST(MoviePipelineRun, ThePreExitEventCanFlushARunningPipelineBeforeTheEngineGoes) {
  // Both live outside the scene's block: the handler fills the results while the engine exits, and
  // the handle is needed afterwards to unsubscribe.
  std::vector<FMoviePipelineOutputData> results;
  FDelegateHandle onExit;
  {
    FPipelineTestScene scene(10);
    UMoviePipelineExecutorJob* job = scene.AddJob("quitting");
    auto* pipeline = NewObject<UMoviePipeline>(scene.World());
    pipeline->OnMoviePipelineWorkFinishedDelegateNative.AddLambda(
        [&](const FMoviePipelineOutputData& data) { results.push_back(data); });
    pipeline->Initialize(job);
    scene.Loop.Tick();
    // Bound weakly to the pipeline, so the handler is not called once that object is gone.
    onExit = FCoreDelegates::OnPreExit.AddWeakLambda(pipeline, [pipeline] {
      // A pipeline that has already finished has sent its report, so there is nothing left to
      // flush.
      if (pipeline->GetPipelineState() == EMovieRenderPipelineState::Finished) return;
      pipeline->RequestShutdown(false);
      pipeline->Shutdown(false);
    });
    // Exit raises the pre-exit event, which runs the handler above while the world still exists.
    scene.Loop.Exit();
    EXPECT_EQ(results.size(), 1u) << "reported while the engine was still there";
  }
  // The event is global and outlives the scene, so the handler is taken off before other tests
  // run.
  FCoreDelegates::OnPreExit.Remove(onExit);
  // Counted again after the scene is gone: tearing it down must not add a second report.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].bInterrupted);
  EXPECT_FALSE(results[0].bSuccess);
  // One tick ran before the exit, so one of the ten frames was written.
  EXPECT_EQ(results[0].GetOutputFiles().size(), 1u);
}

TEST(MoviePipelineRun, AnEmptyOrNullQueueIsAnExecutorErrorAndFinishesAtOnce) {
  FPipelineTestScene scene(1);
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  auto* executor = NewObject<UTestPipelineExecutor>(subsystem);
  // True means only that the render was accepted. The executor then fails and finishes inside this
  // same call, with no tick needed.
  ASSERT_TRUE(subsystem->RenderQueueWithExecutorInstance(executor));
  EXPECT_EQ(executor->FinishedCount, 1);
  EXPECT_FALSE(executor->bSuccess);
  EXPECT_EQ(executor->Errors,
            std::vector<FString>{"Executor asked to execute empty list of jobs. This was probably not intended!"});
  // The subsystem must have let go of the executor although it finished while being started;
  // otherwise every later render would be refused.
  EXPECT_FALSE(subsystem->IsRendering());

  auto* nullQueue = NewObject<UTestPipelineExecutor>(subsystem);
  // Executed directly, because the subsystem passes its own queue and could not hand over a null
  // one.
  nullQueue->Execute(nullptr);
  EXPECT_EQ(nullQueue->Errors, std::vector<FString>{"Executor asked to execute a null queue, not supported!"});
  EXPECT_EQ(nullQueue->FinishedCount, 1);
}

}  // namespace
