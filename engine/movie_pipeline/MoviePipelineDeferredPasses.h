#pragma once
// The deferred pass renders the world through the CPU rasteriser ("FinalImage");
// its path-traced variant renders through the path tracer ("PathTracer").
// Stencil layers render, per layer, the actors whose Layers hold the layer's
// name, with the layer's coverage as alpha ("FinalImage" + layer name).
//
// A subclass fills what the world does not describe (the environment, say) in
// SetupRenderScene, and may render samples its own way by overriding
// RenderSample_GameThread and calling RenderView and AccumulateSample.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Name.h"
#include "engine/movie_pipeline/MoviePipelinePathTracing.h"
#include "engine/movie_pipeline/MoviePipelineRenderPass.h"
#include "engine/movie_pipeline/MoviePipelineSampleAccumulator.h"
#include "engine/renderer/RenderProgress.h"

class UPrimitiveComponent;
class UWorld;

enum class EViewModeIndex : uint8 { VMI_Lit, VMI_Unlit, VMI_PathTracing };

struct FEngineShowFlags {
  bool PathTracing = false;
};

// The renderers the deferred passes draw with. The engine's movie render
// subsystem keeps one set for every job, so that what a renderer keeps between
// frames (the environment's prefiltered lighting, texture mips, the shadow
// casters' BVH) is built once per scene, not once per job.
struct FMoviePipelineRenderers {
  FMoviePipelineRenderers();
  ~FMoviePipelineRenderers();
  FMoviePipelineRenderers(const FMoviePipelineRenderers&) = delete;
  FMoviePipelineRenderers& operator=(const FMoviePipelineRenderers&) = delete;
  std::unique_ptr<kelvo::renderer::IRenderer> Rasterizer;
  std::unique_ptr<kelvo::renderer::IRenderer> PathTracer;

  // What a pass keeps from job to job beside the renderers (a decoded
  // environment image, say): one T, made on first use.
  template <class T>
  std::shared_ptr<T> GetShared() const {
    const std::lock_guard Lock(SharedMutex);
    std::shared_ptr<void>& Slot = Shared[std::type_index(typeid(T))];
    if (!Slot) Slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(Slot);
  }

 private:
  mutable std::mutex SharedMutex;
  mutable std::unordered_map<std::type_index, std::shared_ptr<void>> Shared;
};

class UMoviePipelineDeferredPassBase : public UMoviePipelineRenderPass {
  KELVO_CLASS(UMoviePipelineDeferredPassBase, UMoviePipelineRenderPass)

 public:
  UMoviePipelineDeferredPassBase();
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  // Main pass first, then each stencil layer, then the default layer.
  void RenderSample_GameThread(const FMoviePipelineRenderPassMetrics& InSampleState) override;
  int32 GetOutputFileSortingOrder() const override { return 0; }
  // The path-tracing view mode makes the pass render with the path tracer.
  virtual void GetViewShowFlags(FEngineShowFlags& OutShowFlags, EViewModeIndex& OutViewModeIndex) const;
  // The world's scene is gathered; this adds what the world does not hold.
  virtual void SetupRenderScene(kelvo::renderer::FRenderScene& InOutScene) const { (void)InOutScene; }
  // Path-traced samples per pixel of a whole frame (shared out over the
  // frame's sample passes) and the bounce limit: "r.PathTracing.SamplesPerPixel"
  // and "r.PathTracing.MaxBounces". False, with Error, for a sample count
  // below 1 or a negative bounce limit.
  virtual bool GetPathTracingSettings(int32& OutSamplesPerPixel, int32& OutMaxBounces, FString& OutError) const;

  FMoviePipelinePassIdentifier PassIdentifier;
  bool bAccumulatorIncludesAlpha = false;
  bool bDisableMultisampleEffects = false;
  bool bUse32BitPostProcessMaterials = false;
  // Also render the actors that are in none of the stencil layers, as "DefaultLayer".
  bool bAddDefaultLayer = false;
  std::vector<FName> StencilLayers;

 protected:
  void SetupImpl(const FMoviePipelineRenderPassInitSettings& InPassInitSettings) override;
  void TeardownImpl() override;
  void GatherOutputPassesImpl(std::vector<FMoviePipelinePassIdentifier>& ExpectedRenderPasses) override;

  // Renders one sample of the current world from the sample's view. False,
  // with Error set, when the renderer refuses (no world, bad size, no path tracer).
  // The rasteriser draws all spatial samples of a temporal sample with its first
  // one (unless the camera has depth of field); for the others Image stays empty.
  bool RenderView(const FMoviePipelineRenderPassMetrics& InSampleState, kelvo::renderer::FRenderedImage& OutImage,
                  FString& OutError);
  // Adds the sample to the pass's accumulator (nothing for an empty image of a
  // sample drawn ahead); after the frame's last sample hands the merged frame to
  // the pipeline. Discarded samples are ignored.
  void AccumulateSample(const FMoviePipelinePassIdentifier& InPass, int32 InSortingOrder,
                        const FMoviePipelineRenderPassMetrics& InSampleState,
                        const kelvo::renderer::FRenderedImage& InImage, EMoviePipelineAlphaSource InAlphaSource);
  // Reports a failed sample to the pipeline, which then ends the job as failed.
  void FailSample(const FString& Error);
  // The last step of a frame's resolve, on its linear pixels: the view's
  // post-process. A subclass adds its colour transform after it.
  virtual void FinishResolvedFrame(const FMoviePipelineRenderPassMetrics& InSampleState, FIntPoint InSize,
                                   std::vector<FLinearColor>& InOutPixels) const;
  // Null outside Setup and Teardown.
  const FMoviePipelineRenderers* GetRenderers() const noexcept { return Renderers.get(); }

  FIntPoint BackbufferResolution{0, 0};

 private:
  FMoviePipelineSampleAccumulator& AccumulatorFor(const FMoviePipelinePassIdentifier& InPass);

  std::unique_ptr<kelvo::renderer::FRenderProgress> Progress;
  // The last sample pass of the frame that the latest rasteriser call drew.
  int32 LastSampleDrawnAhead = -1;
  std::shared_ptr<const FMoviePipelineRenderers> Renderers;
  std::vector<std::pair<FMoviePipelinePassIdentifier, FMoviePipelineSampleAccumulator>> Accumulators;
};

// Concrete deferred pass of the engine.
class UMoviePipelineDeferredPass : public UMoviePipelineDeferredPassBase {
  KELVO_CLASS(UMoviePipelineDeferredPass, UMoviePipelineDeferredPassBase)
};

// The path-traced pass: samples per pixel of a frame and the bounce limit
// come from "r.PathTracing.SamplesPerPixel" and "r.PathTracing.MaxBounces".
class UMoviePipelineDeferredPass_PathTracer : public UMoviePipelineDeferredPassBase {
  KELVO_CLASS(UMoviePipelineDeferredPass_PathTracer, UMoviePipelineDeferredPassBase)

 public:
  UMoviePipelineDeferredPass_PathTracer();
  void GetViewShowFlags(FEngineShowFlags& OutShowFlags, EViewModeIndex& OutViewModeIndex) const override;
  bool IsAntiAliasingSupported() const override { return false; }
  int32 GetOutputFileSortingOrder() const override { return 2; }
};
