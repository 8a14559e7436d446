/*
 * Builds a small renderable scene and drives a render of it to the end. The scene's constructor
 * starts the engine loop, then spawns a camera and a sequence whose camera cut points at it; jobs
 * added later refer to that world and sequence. Rendering hands the queue to a test executor,
 * which makes a pipeline per started job and records results and errors. The caller's thread
 * supplies the engine ticks, so nothing advances unless the loop is ticked until the executor's
 * finished count rises.
 */
#include "engine/movie_pipeline/tests/PipelineTestScene.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/framework/CameraActors.h"
#include "engine/framework/Engine.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineImageSequenceOutput.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/sequencer/MovieSceneCameraCutTrack.h"

KELVO_IMPLEMENT_CLASS(UTestPipelineExecutor, "TestPipelineExecutor", "/Script/MoviePipelineTests")

void UTestPipelineExecutor::StartJob(UMoviePipelineExecutorJob* InJob) {
  bIsRendering = true;
  auto* pipeline = NewObject<UMoviePipeline>(GEngine()->GetWorld());
  ActiveMoviePipeline = pipeline;
  // Bound before Initialize, so a pipeline that finishes during initialisation would still be
  // heard.
  pipeline->OnMoviePipelineWorkFinishedDelegateNative.AddUObject(this, &UTestPipelineExecutor::OnPipelineFinished);
  pipeline->Initialize(InJob);
}

void UTestPipelineExecutor::OnPipelineFinished(const FMoviePipelineOutputData& Data) {
  // Stored before the base class is told, since that call moves the queue on and may end the whole
  // run.
  Finished.push_back(Data);
  OnIndividualPipelineFinished(Data.Pipeline);
}

void UTestPipelineExecutor::OnExecutorErroredImpl(UMoviePipeline* ErroredPipeline, bool bFatal,
                                                  const FString& ErrorReason) {
  Errors.push_back(ErrorReason);
  Super::OnExecutorErroredImpl(ErroredPipeline, bFatal, ErrorReason);
}

void UTestPipelineExecutor::OnExecutorFinishedImpl() {
  // The count is what waiting tests poll, and both fields are set before the base class announces
  // the end, so its listeners see the final values.
  ++FinishedCount;
  bSuccess = !HasAnyJobHadFatalError();
  Super::OnExecutorFinishedImpl();
}

FPipelineTestScene::FPipelineTestScene(int32 NumFrames) {
  Loop.PreInit(FString());
  FString error;
  EXPECT_TRUE(Loop.Init(FEngineLoopConfig{}, &error)) << error;
  UWorld* world = World();
  Camera = world->SpawnActor<ACineCameraActor>(nullptr, FVector(-500, 0, 100), FRotator(0, 0, 0), FName("ShotCam"));

  Sequence = NewObject<ULevelSequence>(nullptr, FName("TestSequence"));
  Sequence->Initialize();
  UMovieScene* scene = Sequence->GetMovieScene();
  // With tick resolution equal to display rate, one tick is one displayed frame, so key and range
  // numbers can be read as frame numbers.
  scene->SetTickResolutionDirectly(FFrameRate(30, 1));
  scene->SetDisplayRate(FFrameRate(30, 1));
  scene->SetPlaybackRange(TRange<FFrameNumber>(0, NumFrames));
  const FGuid cameraId = scene->AddPossessable("ShotCam", ACineCameraActor::StaticClass());
  Sequence->BindPossessableObject(cameraId, *Camera, world);
  UMovieSceneCameraCutTrack* cuts = scene->AddCameraCutTrack();
  auto* cut = Cast<UMovieSceneCameraCutSection>(cuts->CreateNewSection());
  cut->SetCameraBindingID(FMovieSceneObjectBindingID(cameraId));
  // Unbounded, so the camera also applies to warm-up frames before frame 0.
  cut->SetRange(TRange<FFrameNumber>::All());
  cuts->AddSection(*cut);
}

// Runs before the members are destroyed, so the engine stops while the temporary folder still
// exists.
FPipelineTestScene::~FPipelineTestScene() { Loop.Exit(); }

UWorld* FPipelineTestScene::World() const { return Loop.GetWorld(); }

UMoviePipelineQueue* FPipelineTestScene::Queue() const {
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  return subsystem ? subsystem->GetQueue() : nullptr;
}

UMoviePipelineExecutorJob* FPipelineTestScene::AddJob(const FString& JobName) {
  UMoviePipelineExecutorJob* job = Queue()->AllocateNewJob(nullptr);
  job->JobName = JobName;
  job->Map = FSoftObjectPath::FromObject(World());
  job->SetSequence(FSoftObjectPath::FromObject(Sequence));
  UMoviePipelineMasterConfig* config = job->GetConfiguration();
  UMoviePipelineOutputSetting* output = config->GetOutputSettings();
  output->OutputResolution = FIntPoint(8, 6);
  output->OutputDirectory = Dir.Get();
  output->FileNameFormat = "{sequence_name}.{frame_number}";
  config->FindOrAddSetting<UMoviePipelineDeferredPass>();
  config->FindOrAddSetting<UMoviePipelineImageSequenceOutput_PNG>();
  return job;
}

UTestPipelineExecutor* FPipelineTestScene::Render() {
  auto* subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  auto* executor = NewObject<UTestPipelineExecutor>(subsystem);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The executor is
  // therefore returned even after a failure or timeout.
  EXPECT_TRUE(subsystem->RenderQueueWithExecutorInstance(executor));
  EXPECT_TRUE(TickUntil([executor] { return executor->FinishedCount > 0; })) << "the render never finished";
  return executor;
}

bool FPipelineTestScene::TickUntil(const std::function<bool()>& Done) {
  // The limit is checked between ticks and cannot interrupt one that blocks. A condition that
  // already holds returns true without ticking.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    Loop.Tick();
  }
  return true;
}
