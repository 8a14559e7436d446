/*
 * Passes the end of a render and its errors on to listeners; the fatal flag set by an error
 * decides the success value sent at the end.
 */
#include "engine/movie_pipeline/MoviePipelineExecutorBase.h"

#include "engine/core/Log.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineExecutorBase, "MoviePipelineExecutorBase", "/Script/MovieRenderPipelineCore")

void UMoviePipelineExecutorBase::OnExecutorFinishedImpl() {
  OnExecutorFinishedDelegate.Broadcast(this, !bAnyJobHadFatalError);
}

void UMoviePipelineExecutorBase::OnExecutorErroredImpl(UMoviePipeline* ErroredPipeline, bool bFatal,
                                                       const FString& ErrorReason) {
  KELVO_LOG(LogMovieRenderPipeline, Error, "Executor error%s: %s", bFatal ? " (fatal)" : "", ErrorReason.c_str());
  // Set before the broadcast, so a listener that asks HasAnyJobHadFatalError already gets true.
  if (bFatal) bAnyJobHadFatalError = true;
  OnExecutorErroredDelegate.Broadcast(this, ErroredPipeline, bFatal, ErrorReason);
}
