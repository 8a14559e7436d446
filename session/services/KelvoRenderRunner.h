#pragma once
// What the hub needs of the render module: checking a job, adding a resolved
// render request to a movie-pipeline queue, rendering that queue with the
// application's executor, and the application's viewport client (its
// animation recording). The render module hands its runner to the KELVO
// module when it starts.

#include "engine/core/String.h"

struct FKelvoRenderRequest;
class UMoviePipelineQueue;
class UMoviePipelineQueueEngineSubsystem;
class UGameViewportClient;
class UKelvoAnimation;

class IKelvoRenderRunner {
 public:
  virtual ~IKelvoRenderRunner() = default;

  // Why the request cannot be rendered; empty when it can.
  virtual FString CheckRenderRequest(const FKelvoRenderRequest& Request) const = 0;
  // Adds the request to the queue as one configured job; false when it was refused.
  virtual bool QueueRequest(UMoviePipelineQueue& Queue, const FKelvoRenderRequest& Request) const = 0;
  // Renders the engine's queue with a new executor of the application.
  virtual void RenderQueue(UMoviePipelineQueueEngineSubsystem& QueueSubsystem) const = 0;
  // Whether the client is the application's viewport client.
  virtual bool IsApplicationViewportClient(const UGameViewportClient* Client) const = 0;
  // Records the animation to FileName through the engine's viewport client,
  // sized by the movie console variables; false when that client is not the
  // application's or records nothing.
  virtual bool RenderAnimation(UKelvoAnimation* Animation, FString FileName) const = 0;
};
