#pragma once
// UMoviePipelineRenderPass: a setting that renders. The pipeline sets every
// enabled pass up after the settings, asks it which passes it outputs, then
// for every sample of every frame calls RenderSample_GameThread. A pass hands
// each finished frame's merged pixels back with UMoviePipeline::AddPassFrame.

#include <vector>

#include "engine/core/IntPoint.h"
#include "engine/framework/CameraComponent.h"
#include "engine/movie_pipeline/MoviePipelineFrameTypes.h"
#include "engine/movie_pipeline/MoviePipelineSetting.h"

struct FMoviePipelineRenderPassInitSettings {
  FIntPoint BackbufferResolution{0, 0};
};

// One sample of one frame.
struct FMoviePipelineRenderPassMetrics {
  FMoviePipelineFrameOutputState OutputState;
  FIntPoint BackbufferSize{0, 0};
  // The camera the sequence (or the player) looks through at this frame.
  FMinimalViewInfo ViewInfo;
  int32 SpatialSampleIndex = 0;
  int32 SpatialSampleCount = 1;
  int32 TemporalSampleIndex = 0;
  int32 TemporalSampleCount = 1;
  // Warm-up samples render but are not accumulated.
  bool bDiscardResult = false;
  // Differs per frame, the same for every sample of a frame.
  uint32 FrameSeed = 0;

  int32 GetSampleIndex() const noexcept { return TemporalSampleIndex * SpatialSampleCount + SpatialSampleIndex; }
  int32 GetSampleCount() const noexcept { return TemporalSampleCount * SpatialSampleCount; }
  bool IsFirstSample() const noexcept { return GetSampleIndex() == 0; }
  bool IsLastSample() const noexcept { return GetSampleIndex() + 1 >= GetSampleCount(); }
};

class UMoviePipelineRenderPass : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineRenderPass, UMoviePipelineSetting)

 public:
  void Setup(const FMoviePipelineRenderPassInitSettings& InPassInitSettings) { SetupImpl(InPassInitSettings); }
  void Teardown() { TeardownImpl(); }
  // Appends the identifiers of the passes this setting outputs.
  void GatherOutputPasses(std::vector<FMoviePipelinePassIdentifier>& ExpectedRenderPasses) {
    GatherOutputPassesImpl(ExpectedRenderPasses);
  }
  virtual void RenderSample_GameThread(const FMoviePipelineRenderPassMetrics& InSampleState) { (void)InSampleState; }

  // Outputs that combine passes order them by this.
  virtual int32 GetOutputFileSortingOrder() const { return -1; }
  // False for a pass that places its own sub-pixel samples (the path tracer):
  // its samples are not jittered by the pipeline.
  virtual bool IsAntiAliasingSupported() const { return true; }

 protected:
  virtual void SetupImpl(const FMoviePipelineRenderPassInitSettings& InPassInitSettings) { (void)InPassInitSettings; }
  virtual void TeardownImpl() {}
  virtual void GatherOutputPassesImpl(std::vector<FMoviePipelinePassIdentifier>& ExpectedRenderPasses) {
    (void)ExpectedRenderPasses;
  }
};
