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
  // Frames the engine ticks before anything renders, the sequence held at the
  // first frame; with bUseCameraCutForWarmUp the sequence instead plays the
  // frames leading up to the first one, so that motion is already under way.
  int32 EngineWarmUpCount = 0;
  bool bUseCameraCutForWarmUp = false;
  // Further frames at the first frame before the first output frame; with
  // bRenderWarmUpFrames they are also rendered (and thrown away).
  int32 RenderWarmUpCount = 0;
  bool bRenderWarmUpFrames = false;
};
