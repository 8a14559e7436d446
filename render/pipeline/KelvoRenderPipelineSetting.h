#pragma once
// UKelvoRenderPipelineSetting: the application's own entry of a master
// configuration: ray-tracing, denoiser and DLSS options for the job
// configuration, path-tracing options for the content, and the output-name
// tokens "alpha", "model", "scene", "lighting" and "view_preset".

#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UKelvoRenderPipelineSetting : public UMoviePipelineSetting {
  KELVO_CLASS(UKelvoRenderPipelineSetting, UMoviePipelineSetting)

 public:
  bool IsValidOnShots() const override { return false; }
  bool IsValidOnMaster() const override { return true; }
  // Adds nothing unless the arguments' job is the application's.
  void GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const override;
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  bool bForceRayTracing = false;
  bool bUseDenoisers = true;
  bool bDenoiserTemporalAccumulate = true;
  int32 PathTraceMaxBounces = 32;
  int32 PathTraceSpatialSamples = 512;
  int32 PathTraceTemporalSamples = 1;
  bool bPathTraceDenoiser = false;
  bool bDLSSEnabled = false;
  bool bDLAAEnabled = false;
};
