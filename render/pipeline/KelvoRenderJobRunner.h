#pragma once
// FKelvoRenderJobRunner: the hub's way into the render pipeline. It checks
// jobs and queues render requests through UKelvoRenderPipelineLibrary and renders the queue
// with a new UKelvoRenderPipelineExecutor; animations are recorded by the
// engine's UKelvoViewportClient.

#include "session/services/KelvoRenderRunner.h"

class FKelvoRenderJobRunner final : public IKelvoRenderRunner {
 public:
  FString CheckRenderRequest(const FKelvoRenderRequest& Request) const override;
  bool QueueRequest(UMoviePipelineQueue& Queue, const FKelvoRenderRequest& Request) const override;
  void RenderQueue(UMoviePipelineQueueEngineSubsystem& QueueSubsystem) const override;
  bool IsApplicationViewportClient(const UGameViewportClient* Client) const override;
  bool RenderAnimation(UKelvoAnimation* Animation, FString FileName) const override;
};
