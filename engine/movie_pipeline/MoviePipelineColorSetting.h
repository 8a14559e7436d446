#pragma once
// The colour transform applied to the written frames. With the OCIO
// configuration enabled the outputs write the pixels as the transform leaves
// them; otherwise they apply the sRGB curve.

#include "engine/framework/OpenColorIO.h"
#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UMoviePipelineColorSetting : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineColorSetting, UMoviePipelineSetting)

 public:
  bool IsValidOnShots() const override { return false; }
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  FOpenColorIODisplayConfiguration OCIOConfiguration;
};
