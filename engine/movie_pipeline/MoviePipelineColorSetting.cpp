/*
 * Copies the OCIO configuration between colour settings; a source of another class passes on only
 * what the base class copies.
 */
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineColorSetting, "MoviePipelineColorSetting", "/Script/MovieRenderPipelineCore")

void UMoviePipelineColorSetting::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* from = Cast<UMoviePipelineColorSetting>(&Source);
  if (!from) return;
  OCIOConfiguration = from->OCIOConfiguration;
}
