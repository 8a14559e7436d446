#pragma once
// What the hub needs of the render module: checking a job, adding it to a
// movie-pipeline queue, rendering that queue with the application's executor,
// and the application's viewport client (its animation recording). The render module hands its runner to the KELVO
// module when it starts.

#include "engine/core/String.h"

struct FRenderJob;
class ULevelSequence;
class UMoviePipelineMasterConfig;
class UMoviePipelineQueue;
class UMoviePipelineQueueEngineSubsystem;
class UGameViewportClient;
class UKelvoAnimation;

// What AddJobToQueue takes besides the job itself.
struct FKelvoQueuedJobOptions {
  bool bCloudJob = false;
  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  bool bFlatBackground = false;
  bool bAddEngineWarmup = false;
  FString OutputFolderOverride;
};

class IKelvoRenderRunner {
 public:
  virtual ~IKelvoRenderRunner() = default;

  // Why the job cannot be rendered; empty when it can.
  virtual FString CheckRenderJob(const FRenderJob& Job) const = 0;
  virtual void AddJobToQueue(UMoviePipelineQueue* Queue, ULevelSequence* Sequence, UMoviePipelineMasterConfig* Config,
                             const FRenderJob& Job, const FKelvoQueuedJobOptions& Options) const = 0;
  // Renders the engine's queue with a new executor of the application.
  virtual void RenderQueue(UMoviePipelineQueueEngineSubsystem& QueueSubsystem) const = 0;
  // Whether the client is the application's viewport client.
  virtual bool IsApplicationViewportClient(const UGameViewportClient* Client) const = 0;
  // Records the animation to FileName through the engine's viewport client,
  // sized by the movie console variables; false when that client is not the
  // application's or records nothing.
  virtual bool RenderAnimation(UKelvoAnimation* Animation, FString FileName) const = 0;
};
