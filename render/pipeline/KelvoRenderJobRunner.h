#pragma once
// FKelvoRenderJobRunner: the hub's way into the render pipeline. It checks
// and queues jobs through UKelvoRenderPipelineLibrary and renders the queue
// with a new UKelvoRenderPipelineExecutor; animations are recorded by the
// engine's UKelvoViewportClient.

#include "session/services/KelvoRenderRunner.h"

class FKelvoRenderJobRunner final : public IKelvoRenderRunner {
 public:
  FString CheckRenderJob(const FRenderJob& Job) const override;
  void AddJobToQueue(UMoviePipelineQueue* Queue, ULevelSequence* Sequence, UMoviePipelineMasterConfig* Config,
                     const FRenderJob& Job, const FKelvoQueuedJobOptions& Options) const override;
  void RenderQueue(UMoviePipelineQueueEngineSubsystem& QueueSubsystem) const override;
  bool IsApplicationViewportClient(const UGameViewportClient* Client) const override;
  bool RenderAnimation(UKelvoAnimation* Animation, FString FileName) const override;
};
