/*
 * Remembers the running pipeline in a weak pointer around the subclass's setup and teardown hooks.
 */
#include "engine/movie_pipeline/MoviePipelineSetting.h"

#include "engine/movie_pipeline/MoviePipeline.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineSetting, "MoviePipelineSetting", "/Script/MovieRenderPipelineCore")

void UMoviePipelineSetting::SetupForPipeline(UMoviePipeline* InPipeline) {
  // Set before the hook, so that SetupForPipelineImpl can already use GetPipeline.
  CachedPipeline = InPipeline;
  SetupForPipelineImpl(InPipeline);
}

void UMoviePipelineSetting::TeardownForPipeline(UMoviePipeline* InPipeline) {
  // The hook runs while GetPipeline still answers.
  TeardownForPipelineImpl(InPipeline);
  CachedPipeline.Reset();
}

UMoviePipeline* UMoviePipelineSetting::GetPipeline() const { return CachedPipeline.Get(); }
