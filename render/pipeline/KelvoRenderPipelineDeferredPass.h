#pragma once
// The application's render passes. Both render like the engine's deferred
// pass, except for transparency: with a stencil layer (the job configuration
// adds "SubjectLayer" for an alpha still) the pass renders only that layer,
// whose coverage becomes the alpha, under the name pass + layer
// ("FinalImageSubjectLayer"). The environment comes from the hub's current
// HDR row. The configuration's colour transform is applied here, once, after
// the post-process: every output gets the same pixels.

#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "render/pipeline/ColorSpaceTransform.h"
#include "render/pipeline/HdrEnvironment.h"

class UKelvoRenderPipelineDeferredPass : public UMoviePipelineDeferredPassBase {
  KELVO_CLASS(UKelvoRenderPipelineDeferredPass, UMoviePipelineDeferredPassBase)

 public:
  static constexpr const char* SubjectLayerName = "SubjectLayer";

  // Appends the layer unless it is there already. The pass renders only the
  // first layer: it has one render target.
  void AddStencilLayer(const FName& Layer);

  void RenderSample_GameThread(const FMoviePipelineRenderPassMetrics& InSampleState) override;
  // The current HDR row's image, intensity and rotation as the environment.
  void SetupRenderScene(kelvo::renderer::FRenderScene& InOutScene) const override;

  // The identifier of the layer's output: the pass name followed by the layer name.
  FMoviePipelinePassIdentifier GetLayerPassIdentifier() const;

 protected:
  void GatherOutputPassesImpl(std::vector<FMoviePipelinePassIdentifier>& ExpectedRenderPasses) override;
  void SetupImpl(const FMoviePipelineRenderPassInitSettings& InPassInitSettings) override;
  void FinishResolvedFrame(const FMoviePipelineRenderPassMetrics& InSampleState, FIntPoint InSize,
                           std::vector<FLinearColor>& InOutPixels) const override;
  void TeardownImpl() override;

 private:
  // The destination of the job's colour setting; Linear when it has none or it is off.
  kelvo::render::EOutputColorSpace OutputColorSpace = kelvo::render::EOutputColorSpace::Linear;
  // The decoded environment image, shared by every job's pass (through the
  // shared renderers) so that it is decoded once and the renderer's
  // prefiltered lighting of it is kept; a finished job's pass lets go of it.
  std::shared_ptr<kelvo::render::FHdrEnvironmentCache> EnvironmentCache;
  mutable bool bEnvironmentWarned = false;
};

class UKelvoRenderPipelineDeferredPass_PathTracer : public UKelvoRenderPipelineDeferredPass {
  KELVO_CLASS(UKelvoRenderPipelineDeferredPass_PathTracer, UKelvoRenderPipelineDeferredPass)

 public:
  UKelvoRenderPipelineDeferredPass_PathTracer();
  void GetViewShowFlags(FEngineShowFlags& OutShowFlags, EViewModeIndex& OutViewModeIndex) const override;
  bool IsAntiAliasingSupported() const override { return false; }
  int32 GetOutputFileSortingOrder() const override { return 2; }
  // The configuration's PathTraceSpatialSamples and PathTraceMaxBounces; a
  // console variable set by the user ("r.PathTracing.SamplesPerPixel",
  // "r.PathTracing.MaxBounces") overrides its field. Refuses a sample count
  // below 1 and a negative bounce limit.
  bool GetPathTracingSettings(int32& OutSamplesPerPixel, int32& OutMaxBounces, FString& OutError) const override;
};
