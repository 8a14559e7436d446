#pragma once
// The upscaler plug-in's pipeline setting. Only kept here: the CPU renderers
// neither upscale nor read it.

#include "engine/movie_pipeline/MoviePipelineSetting.h"

enum class EMoviePipelineDLSSQuality : uint8 {
  EMoviePipelineDLSSQuality_Performance = 0,
  EMoviePipelineDLSSQuality_Quality = 1,
  EMoviePipelineDLSSQuality_Balanced = 2,
  EMoviePipelineDLSSQuality_UltraPerformance = 3,
  EMoviePipelineDLSSQuality_UltraQuality = 4,
};

class UMoviePipelineDLSSSetting : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineDLSSSetting, UMoviePipelineSetting)

 public:
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  bool bDLAAEnabled = false;
  EMoviePipelineDLSSQuality DLSSQuality = EMoviePipelineDLSSQuality::EMoviePipelineDLSSQuality_Performance;
};
