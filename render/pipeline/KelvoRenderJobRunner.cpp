/*
 * Connects the runner interface to the render library and the executor, and keeps no state of its
 * own. Checking and queueing are forwarded to the library, while rendering hands the queue
 * subsystem a new executor, so no executor state carries over between runs.
 */
#include "render/pipeline/KelvoRenderJobRunner.h"

#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "render/pipeline/KelvoRenderPipelineExecutor.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"

FString FKelvoRenderJobRunner::CheckRenderJob(const FRenderJob& Job) const {
  return UKelvoRenderPipelineLibrary::CheckRenderJob(Job);
}

void FKelvoRenderJobRunner::AddJobToQueue(UMoviePipelineQueue* Queue, ULevelSequence* Sequence,
                                          UMoviePipelineMasterConfig* Config, const FRenderJob& Job,
                                          const FKelvoQueuedJobOptions& Options) const {
  // Five of these arguments are consecutive bools, so the compiler would not notice two being
  // swapped; their order must follow the library's parameters.
  UKelvoRenderPipelineLibrary::AddJobToQueue(Queue, Sequence, Config, Job, Options.bCloudJob, Options.bSmartOrigin,
                                             Options.bAutoFocus, Options.bFlatBackground, Options.bAddEngineWarmup,
                                             Options.OutputFolderOverride);
}

void FKelvoRenderJobRunner::RenderQueue(UMoviePipelineQueueEngineSubsystem& QueueSubsystem) const {
  QueueSubsystem.RenderQueueWithExecutorInstance(NewObject<UKelvoRenderPipelineExecutor>(&QueueSubsystem));
}
