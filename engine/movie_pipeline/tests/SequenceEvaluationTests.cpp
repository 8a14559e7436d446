/*
 * Checks at which sequence times a render evaluates its tracks, and which camera it looks through.
 * An actor logs the values a float track sends it, and the track is keyed so that its value equals
 * the frame number, which turns the log into a list of evaluated frames. Each test builds a scene,
 * configures a job, starts the render, and ticks until the executor has finished. The logging
 * tests clear the log between start and first tick, which is why starting is separate from ticking
 * here.
 */
#include <gtest/gtest.h>

#include "engine/framework/Engine.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/framework/CameraActors.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/movie_pipeline/tests/PipelineTestScene.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/sequencer/MovieSceneFloatPropertyTarget.h"
#include "engine/sequencer/MovieSceneFloatTrack.h"

namespace {

class ASequencedActor : public AActor, public IMovieSceneFloatPropertyTarget {
  KELVO_CLASS(ASequencedActor, AActor)
 public:
  void SetMovieSceneFloatProperty(const FString& PropertyPath, float Value) override {
    // The path must match the one AddDial gives the track; values for other paths are ignored.
    if (PropertyPath == "Dial.Value") Values.push_back(Value);
  }
  std::vector<float> Values;
};
KELVO_IMPLEMENT_CLASS(ASequencedActor, "SequencedActor", "/Script/MoviePipelineTests")

// A float track on a new actor whose value at frame f is f.
ASequencedActor* AddDial(FPipelineTestScene& scene) {
  auto* actor = scene.World()->SpawnActor<ASequencedActor>();
  UMovieScene& movieScene = *scene.Sequence->GetMovieScene();
  const FGuid id = movieScene.AddPossessable("Dial", ASequencedActor::StaticClass());
  scene.Sequence->BindPossessableObject(id, *actor, scene.World());
  auto* track = movieScene.AddTrack<UMovieSceneFloatTrack>(id);
  track->SetPropertyNameAndPath("Value", "Dial.Value");
  auto* section = Cast<UMovieSceneFloatSection>(track->CreateNewSection());
  track->AddSection(*section);
  // Two linear keys, -10 at frame -10 and 10 at frame 10, give the line value = frame. Keys on
  // both sides of 0 let frames before the start be told apart: frame -2 yields -2 instead of a
  // held first key.
  for (const int32 frame : {-10, 10}) {
    FMovieSceneFloatValue key(static_cast<float>(frame));
    key.InterpMode = RCIM_Linear;
    section->GetChannel().AddKey(frame, key);
  }
  // Unbounded so that the section is also evaluated at the negative frames of a pre-roll.
  section->SetRange(TRange<FFrameNumber>::All());
  return actor;
}

// Unlike the scene's Render, this returns before any tick of its own, leaving the caller to do the
// waiting.
UTestPipelineExecutor* StartRender() {
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  auto* executor = NewObject<UTestPipelineExecutor>(subsystem);
  EXPECT_TRUE(subsystem->RenderQueueWithExecutorInstance(executor));
  return executor;
}

TEST(MoviePipelineSequence, EachOutputFrameEvaluatesTheSequenceAtThatFrame) {
  FPipelineTestScene scene(3);
  ASequencedActor* dial = AddDial(scene);
  scene.AddJob("dial");
  UTestPipelineExecutor* executor = StartRender();
  dial->Values.clear();  // whatever the start looked at
  ASSERT_TRUE(scene.TickUntil([executor] { return executor->FinishedCount > 0; }));
  // Comparing the whole list also catches a frame evaluated twice or skipped.
  EXPECT_EQ(dial->Values, (std::vector<float>{0, 1, 2}));
}

TEST(MoviePipelineSequence, WarmUpHoldsTheFirstFrameOrPlaysTheFramesBeforeIt) {
  struct FCase {
    bool bPreRoll;
    // Two warm-up frames come before the two output frames. Without pre-roll they stay at frame 0,
    // giving 0, 0 and then 0, 1; with it they play -2, -1 and then 0, 1.
    std::vector<float> Expected;
  } const cases[] = {{false, {0, 0, 0, 1}}, {true, {-2, -1, 0, 1}}};
  for (const FCase& c : cases) {
    // Made inside the loop so that one case's engine is shut down before the next case starts its
    // own.
    FPipelineTestScene scene(2);
    ASequencedActor* dial = AddDial(scene);
    auto* antiAliasing =
        scene.AddJob("warm")->GetConfiguration()->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>();
    antiAliasing->EngineWarmUpCount = 2;
    antiAliasing->bUseCameraCutForWarmUp = c.bPreRoll;
    UTestPipelineExecutor* executor = StartRender();
    dial->Values.clear();
    ASSERT_TRUE(scene.TickUntil([executor] { return executor->FinishedCount > 0; }));
    EXPECT_EQ(dial->Values, c.Expected) << "pre-roll " << c.bPreRoll;
  }
}

TEST(MoviePipelineSequence, TheCameraCutsCameraIsTheViewAndNamesTheShot) {
  FPipelineTestScene scene(1);
  UMoviePipelineExecutorJob* job = scene.AddJob("named");
  // Replaces the format set by AddJob, and must happen before the render starts. The frame number
  // is padded to four digits, so frame 0 becomes 0000.
  job->GetConfiguration()->GetOutputSettings()->FileNameFormat = "{camera_name}_{shot_name}.{frame_number}";
  UTestPipelineExecutor* executor = StartRender();
  ASSERT_TRUE(scene.TickUntil([executor] { return executor->FinishedCount > 0; }));
  ASSERT_EQ(executor->Finished.size(), 1u);
  EXPECT_EQ(executor->Finished[0].GetOutputFiles(), std::vector<FString>{scene.Dir / "ShotCam_TestSequence.0000.png"});
  const FMinimalViewInfo& view = executor->Finished[0].Pipeline->GetCurrentViewInfo();
  EXPECT_EQ(view.Location, FVector(-500, 0, 100));
  // The camera's own field of view is the reference, so the test holds whatever lens defaults the
  // camera has.
  EXPECT_FLOAT_EQ(view.FOV, scene.Camera->GetCineCameraComponent()->GetHorizontalFieldOfView());
}

}  // namespace
