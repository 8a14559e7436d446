#pragma once
// A running engine with a tiny world, a cine camera and a level sequence that
// cuts to it, and a small executor that renders the engine subsystem's queue
// the way an application's executor does (StartJob makes a pipeline in the
// world, its work-finished event moves on to the next job).

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/tests/TempDir.h"
#include "engine/framework/EngineLoop.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineLinearExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineOutputData.h"

class ACineCameraActor;
class ULevelSequence;
class UMoviePipelineExecutorJob;
class UMoviePipelineQueue;

class UTestPipelineExecutor : public UMoviePipelineLinearExecutorBase {
  KELVO_CLASS(UTestPipelineExecutor, UMoviePipelineLinearExecutorBase)

 public:
  std::vector<FMoviePipelineOutputData> Finished;  // one per pipeline, in order
  std::vector<FString> Errors;
  int32 FinishedCount = 0;
  bool bSuccess = false;

 protected:
  void StartJob(UMoviePipelineExecutorJob* InJob) override;
  void OnExecutorErroredImpl(UMoviePipeline* ErroredPipeline, bool bFatal, const FString& ErrorReason) override;
  void OnExecutorFinishedImpl() override;

 private:
  void OnPipelineFinished(const FMoviePipelineOutputData& Data);
};

class FPipelineTestScene {
 public:
  // Frames [0, NumFrames) at 30 fps.
  explicit FPipelineTestScene(int32 NumFrames = 3);
  ~FPipelineTestScene();

  // A job in the engine subsystem's queue for the scene's sequence, with a
  // deferred pass and the PNG output writing "{sequence_name}.{frame_number}"
  // into the temporary folder at a small size.
  UMoviePipelineExecutorJob* AddJob(const FString& JobName);
  // Renders the subsystem's queue with a test executor and ticks the engine
  // until it finished.
  UTestPipelineExecutor* Render();
  // Ticks until `Done` says so. Files are written on other threads, so the
  // number of ticks that takes is not fixed; the time limit only stops a hang.
  bool TickUntil(const std::function<bool()>& Done);

  UWorld* World() const;
  UMoviePipelineQueue* Queue() const;

  FEngineLoop Loop;
  FTempDir Dir;
  ULevelSequence* Sequence = nullptr;
  ACineCameraActor* Camera = nullptr;
};
