#pragma once
// How many samples make one output frame, and how many frames warm up first.

#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UMoviePipelineAntiAliasingSetting : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineAntiAliasingSetting, UMoviePipelineSetting)

 public:
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  // Jittered samples per temporal sample, accumulated into one frame.
  int32 SpatialSampleCount = 1;
  int32 TemporalSampleCount = 1;
  // Frames the engine ticks at the first frame before anything renders.
  int32 EngineWarmUpCount = 0;
  // Frames rendered and thrown away before the first output frame.
  int32 RenderWarmUpCount = 0;
  // Warm up at the first camera cut's frame rather than the range start.
  bool bUseCameraCutForWarmUp = false;
  bool bRenderWarmUpFrames = false;
};
