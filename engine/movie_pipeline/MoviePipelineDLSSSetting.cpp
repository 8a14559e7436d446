/*
 * Ties the upscaler setting to its plug-in's script path and copies its values; a source of
 * another class leaves them unchanged.
 */
#include "engine/movie_pipeline/MoviePipelineDLSSSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineDLSSSetting, "MoviePipelineDLSSSetting", "/Script/DLSSMoviePipelineSupport")

void UMoviePipelineDLSSSetting::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* from = Cast<UMoviePipelineDLSSSetting>(&Source);
  if (!from) return;
  bDLAAEnabled = from->bDLAAEnabled;
  DLSSQuality = from->DLSSQuality;
}
