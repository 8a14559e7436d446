/*
 * Stateless adapter between the render runner interface and the render pipeline: requests go to
 * the pipeline library, queues to a new executor, and animations to the engine's viewport client.
 */
#include "render/pipeline/KelvoRenderJobRunner.h"

#include "engine/framework/Engine.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "render/pipeline/KelvoRenderPipelineExecutor.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/viewport/KelvoViewportClient.h"

FString FKelvoRenderJobRunner::CheckRenderRequest(const FKelvoRenderRequest& Request) const {
  return UKelvoRenderPipelineLibrary::CheckRenderRequest(Request);
}

bool FKelvoRenderJobRunner::QueueRequest(UMoviePipelineQueue& Queue, const FKelvoRenderRequest& Request) const {
  return UKelvoRenderPipelineLibrary::QueueRequest(&Queue, Request) != nullptr;
}

void FKelvoRenderJobRunner::RenderQueue(UMoviePipelineQueueEngineSubsystem& QueueSubsystem) const {
  // Each call makes its own executor, so the quit flag and saved user choices of one run cannot
  // leak into the next.
  QueueSubsystem.RenderQueueWithExecutorInstance(NewObject<UKelvoRenderPipelineExecutor>(&QueueSubsystem));
}

bool FKelvoRenderJobRunner::IsApplicationViewportClient(const UGameViewportClient* Client) const {
  return Cast<UKelvoViewportClient>(Client) != nullptr;
}

bool FKelvoRenderJobRunner::RenderAnimation(UKelvoAnimation* Animation, FString FileName) const {
  // A size of 0 takes the movie console variables.
  const UGameEngine* Engine = GEngine();
  // Without an engine, or with a viewport client of another class, Client is null and the method
  // returns false without recording.
  auto* Client = Engine ? Cast<UKelvoViewportClient>(Engine->GameViewport) : nullptr;
  return Client && Client->RenderAnimation(Animation, std::move(FileName), 0, 0);
}
