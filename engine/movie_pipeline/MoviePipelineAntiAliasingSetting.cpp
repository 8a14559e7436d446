/*
 * Copies the sample and warm-up counts and their two switches from another setting, after the base
 * class has copied its own part.
 */
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineAntiAliasingSetting, "MoviePipelineAntiAliasingSetting",
                      "/Script/MovieRenderPipelineCore")

void UMoviePipelineAntiAliasingSetting::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* from = Cast<UMoviePipelineAntiAliasingSetting>(&Source);
  // A source of another class still leaves the base properties copied; only the fields below keep
  // their values.
  if (!from) return;
  SpatialSampleCount = from->SpatialSampleCount;
  TemporalSampleCount = from->TemporalSampleCount;
  EngineWarmUpCount = from->EngineWarmUpCount;
  RenderWarmUpCount = from->RenderWarmUpCount;
  bUseCameraCutForWarmUp = from->bUseCameraCutForWarmUp;
  bRenderWarmUpFrames = from->bRenderWarmUpFrames;
}
