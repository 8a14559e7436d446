/*
 * Turns each sample of an output frame into an image and merges a frame's samples into one picture
 * for the pipeline. SetupImpl takes a set of renderers, RenderSample_GameThread then runs once per
 * sample, and TeardownImpl lets the renderers go. For a sample, RenderView gathers the world and
 * calls the rasteriser or the path tracer, and AccumulateSample adds the result and hands over the
 * finished frame at the last sample. The main pass and each stencil layer have their own
 * accumulator but share LastSampleDrawnAhead, so samples must arrive in index order, with the
 * views of one sample rendered together.
 */
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"

#include <algorithm>

#include "engine/components/SceneGather.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/framework/Engine.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/movie_pipeline/MoviePipelineStencilLayerScope.h"
#include "engine/renderer/LensSampling.h"
#include "engine/renderer/RendererConsoleVariables.h"
#include "engine/renderer/postprocess/PostProcess.h"
#include "engine/renderer/raster/Rasterizer.h"

#if defined(KELVO_MOVIE_PIPELINE_HAS_PATHTRACER)
#include "engine/renderer/pathtracer/PathTracer.h"
#endif

KELVO_IMPLEMENT_CLASS(UMoviePipelineRenderPass, "MoviePipelineRenderPass", "/Script/MovieRenderPipelineCore")
KELVO_IMPLEMENT_CLASS(UMoviePipelineDeferredPassBase, "MoviePipelineDeferredPassBase",
                      "/Script/MovieRenderPipelineRenderPasses")
KELVO_IMPLEMENT_CLASS(UMoviePipelineDeferredPass, "MoviePipelineDeferredPass",
                      "/Script/MovieRenderPipelineRenderPasses")
KELVO_IMPLEMENT_CLASS(UMoviePipelineDeferredPass_PathTracer, "MoviePipelineDeferredPass_PathTracer",
                      "/Script/MovieRenderPipelineRenderPasses")

using kelvo::renderer::FRenderedImage;
using kelvo::renderer::FRenderScene;
using kelvo::renderer::FRenderSettings;

namespace {

FAutoConsoleVariable CVarPathTracingSamplesPerPixel(
    "r.PathTracing.SamplesPerPixel", 1,
    "Path-traced samples per pixel of a frame, shared out over the frame's sample passes.");
FAutoConsoleVariable CVarPathTracingMaxBounces("r.PathTracing.MaxBounces", 8,
                                               "The most bounces a path of the path-traced pass takes.");
// The default is read from FRenderSettings, as is that of the minimum sample count, so an
// untouched variable leaves the renderer's own default in force.
FAutoConsoleVariable CVarPathTracingAdaptiveThreshold(
    "r.PathTracing.AdaptiveThreshold", kelvo::renderer::FRenderSettings().AdaptiveThreshold,
    "Path-traced pixels stop sampling once their noise is below this (about 115 times it in 8-bit levels); "
    "0 gives every pixel all its samples.");
FAutoConsoleVariable CVarPathTracingAdaptiveMinSamples(
    "r.PathTracing.AdaptiveMinSamples", kelvo::renderer::FRenderSettings().AdaptiveMinSamples,
    "Samples every path-traced pixel takes before it may stop early.");
// The render configurations switch the denoisers together; the path-traced
// pass follows this one of them.
FAutoConsoleVariable CVarDiffuseIndirectDenoiser("r.DiffuseIndirect.Denoiser", 1,
                                                 "Whether the path-traced pass filters the grain out of its image "
                                                 "(0 = off).");

bool GatherScene(const UWorld& world, const FMinimalViewInfo& view, FRenderScene& out) {
  return kelvo::renderer::GatherRenderScene(world, view, out);
}

// Whether one rasteriser call may draw all Count spatial samples of a temporal sample.
bool SpatialSamplesShareACall(const kelvo::renderer::FRenderCamera& camera, int32 count) {
  using kelvo::renderer::FRasterizer;
  // A count above the limit is not split into blocks: it falls back to one call per sample. Depth
  // of field rules sharing out because a single call sees the scene from one lens point only.
  return count > 1 && count <= FRasterizer::kMaxSpatialSamples && !FRasterizer::HasDepthOfField(camera);
}

// Calls of the rasteriser for one sample pass when the camera has depth of
// field: one call looks from one point of the lens, so a frame of few samples
// takes several calls per sample, or its blur would be a few sharp copies.
int32 LensCallsPerPass(const kelvo::renderer::FRenderCamera& camera, int32 passCount) {
  if (!kelvo::renderer::FRasterizer::HasDepthOfField(camera)) return 1;
  // Rounds up, so that all passes together reach at least the wanted number of lens positions. If
  // 16 were wanted, 6 passes would give (16 + 5) / 6 = 3 calls each, 18 positions in all, while 16
  // or more passes need one call each. The inner max keeps a pass count of 0 from dividing by
  // zero.
  return std::max(1, (kelvo::renderer::kLensPositionsPerPicture + passCount - 1) / std::max(passCount, 1));
}

}  // namespace

bool IsMoviePipelinePathTracerAvailable() {
#if defined(KELVO_MOVIE_PIPELINE_HAS_PATHTRACER)
  return kelvo::renderer::FPathTracer::CanRun();
#else
  return false;
#endif
}

UMoviePipelineDeferredPassBase::UMoviePipelineDeferredPassBase() : PassIdentifier("FinalImage") {
  // Configurations set GPU-renderer variables for every pass; accept them quietly.
  kelvo::renderer::RegisterInertConsoleVariables();
}

// Both values are written before they are checked, so after a false return the outputs hold the
// refused numbers and must not be used. A bounce limit of 0 is accepted.
bool UMoviePipelineDeferredPassBase::GetPathTracingSettings(int32& OutSamplesPerPixel, int32& OutMaxBounces,
                                                            FString& OutError) const {
  OutSamplesPerPixel = CVarPathTracingSamplesPerPixel->GetInt();
  OutMaxBounces = CVarPathTracingMaxBounces->GetInt();
  if (OutSamplesPerPixel < 1) {
    OutError = kelvo::str::Printf(
        "r.PathTracing.SamplesPerPixel is %d; the path tracer needs at least 1 sample per pixel", OutSamplesPerPixel);
    return false;
  }
  if (OutMaxBounces < 0) {
    OutError = kelvo::str::Printf("r.PathTracing.MaxBounces is %d; the bounce limit cannot be negative", OutMaxBounces);
    return false;
  }
  return true;
}

// In a build without the path tracer its pointer stays null, which RenderView reports as an error
// when a path-traced pass tries to render.
FMoviePipelineRenderers::FMoviePipelineRenderers() {
  Rasterizer = std::make_unique<kelvo::renderer::FRasterizer>();
#if defined(KELVO_MOVIE_PIPELINE_HAS_PATHTRACER)
  PathTracer = std::make_unique<kelvo::renderer::FPathTracer>();
#endif
}

FMoviePipelineRenderers::~FMoviePipelineRenderers() = default;

// The base constructor has already named the pass "FinalImage". The new name also becomes the
// prefix of this pass's stencil layer names.
UMoviePipelineDeferredPass_PathTracer::UMoviePipelineDeferredPass_PathTracer() { PassIdentifier.Name = "PathTracer"; }

// The cast is to the base class, so any deferred pass can be the source; another kind of setting
// contributes only what Super copies. The identifier is copied too, so the copy writes under the
// source's pass name.
void UMoviePipelineDeferredPassBase::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* from = Cast<UMoviePipelineDeferredPassBase>(&Source);
  if (!from) return;
  PassIdentifier = from->PassIdentifier;
  bAccumulatorIncludesAlpha = from->bAccumulatorIncludesAlpha;
  bDisableMultisampleEffects = from->bDisableMultisampleEffects;
  bUse32BitPostProcessMaterials = from->bUse32BitPostProcessMaterials;
  bAddDefaultLayer = from->bAddDefaultLayer;
  StencilLayers = from->StencilLayers;
}

void UMoviePipelineDeferredPassBase::GetViewShowFlags(FEngineShowFlags& OutShowFlags,
                                                      EViewModeIndex& OutViewModeIndex) const {
  OutShowFlags = FEngineShowFlags{};
  OutViewModeIndex = EViewModeIndex::VMI_Lit;
}

// RenderView picks the renderer by the view mode alone, so an override that sets only the
// PathTracing flag would still get the rasteriser.
void UMoviePipelineDeferredPass_PathTracer::GetViewShowFlags(FEngineShowFlags& OutShowFlags,
                                                             EViewModeIndex& OutViewModeIndex) const {
  OutShowFlags = FEngineShowFlags{};
  OutShowFlags.PathTracing = true;
  OutViewModeIndex = EViewModeIndex::VMI_PathTracing;
}

// Starts a job with nothing left from the one before. Resetting LastSampleDrawnAhead to -1 matters
// because a sample index is never below 0, so no sample can pass for one already drawn.
void UMoviePipelineDeferredPassBase::SetupImpl(const FMoviePipelineRenderPassInitSettings& InPassInitSettings) {
  BackbufferResolution = InPassInitSettings.BackbufferResolution;
  Accumulators.clear();
  LastSampleDrawnAhead = -1;
  Progress = std::make_unique<kelvo::renderer::FRenderProgress>(PassIdentifier.Name);
  const UGameEngine* engine = GEngine();
  auto* subsystem = engine ? engine->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>() : nullptr;
  // Without an engine or its subsystem the pass makes a private set of renderers, which is
  // destroyed when TeardownImpl drops this pointer. A set from the subsystem is shared with its
  // other holders.
  Renderers = subsystem ? subsystem->GetRenderers() : std::make_shared<const FMoviePipelineRenderers>();
}

void UMoviePipelineDeferredPassBase::TeardownImpl() {
  Accumulators.clear();
  Progress.reset();
  Renderers.reset();
}

// The names and conditions here must match those in RenderSample_GameThread, or the pipeline would
// expect passes that are not delivered. With "FinalImage", layers A and B and the default layer
// on, the list is FinalImage, FinalImageA, FinalImageB, FinalImageDefaultLayer.
void UMoviePipelineDeferredPassBase::GatherOutputPassesImpl(
    std::vector<FMoviePipelinePassIdentifier>& ExpectedRenderPasses) {
  ExpectedRenderPasses.push_back(PassIdentifier);
  for (const FName& layer : StencilLayers) ExpectedRenderPasses.emplace_back(PassIdentifier.Name + layer.ToString());
  if (bAddDefaultLayer && !StencilLayers.empty())
    ExpectedRenderPasses.emplace_back(PassIdentifier.Name + "DefaultLayer");
}

void UMoviePipelineDeferredPassBase::RenderSample_GameThread(const FMoviePipelineRenderPassMetrics& InSampleState) {
  UWorld* world = GetWorld();
  if (UMoviePipeline* pipeline = GetPipeline()) world = pipeline->GetWorld();
  const EMoviePipelineAlphaSource mainAlpha =
      bAccumulatorIncludesAlpha ? EMoviePipelineAlphaSource::ImageAlpha : EMoviePipelineAlphaSource::Opaque;
  FRenderedImage image;
  FString error;
  // A failed main view ends the sample before any layer is rendered.
  if (!RenderView(InSampleState, image, error)) return FailSample(error);
  AccumulateSample(PassIdentifier, GetOutputFileSortingOrder(), InSampleState, image, mainAlpha);
  if (!world || StencilLayers.empty()) return;

  // The scope must stay alive until RenderView returns, since it is what limits the world to the
  // layer's actors while the scene is gathered. Layers sort one place after their main pass: 1 for
  // the plain deferred pass, 3 for the path-traced one.
  const auto renderLayer = [&](const FName& layer, const FString& suffix) {
    FMoviePipelineStencilLayerScope scope(*world, layer, StencilLayers);
    FRenderedImage layerImage;
    FString layerError;
    if (!RenderView(InSampleState, layerImage, layerError)) return FailSample(layerError);
    AccumulateSample(FMoviePipelinePassIdentifier(PassIdentifier.Name + suffix), GetOutputFileSortingOrder() + 1,
                     InSampleState, layerImage, EMoviePipelineAlphaSource::LayerCoverage);
  };
  for (const FName& layer : StencilLayers) renderLayer(layer, layer.ToString());
  if (bAddDefaultLayer) renderLayer(NAME_None, "DefaultLayer");
}

bool UMoviePipelineDeferredPassBase::RenderView(const FMoviePipelineRenderPassMetrics& InSampleState,
                                                FRenderedImage& OutImage, FString& OutError) {
  const UMoviePipeline* pipeline = GetPipeline();
  const UWorld* world = pipeline ? pipeline->GetWorld() : GetWorld();
  if (!world) {
    OutError = "The render pass has no world to render";
    return false;
  }
  FEngineShowFlags showFlags;
  EViewModeIndex viewMode = EViewModeIndex::VMI_Lit;
  GetViewShowFlags(showFlags, viewMode);
  const bool bPathTrace = viewMode == EViewModeIndex::VMI_PathTracing;
  const kelvo::renderer::IRenderer* renderer = nullptr;
  if (Renderers) renderer = bPathTrace ? Renderers->PathTracer.get() : Renderers->Rasterizer.get();
  if (!renderer) {
    OutError = bPathTrace ? "The path tracer is not available in this build; the path-traced pass cannot render"
                          : "The rasteriser is not available in this build; the deferred pass cannot render";
    return false;
  }

  // The skip comes before the scene is gathered, so a sample drawn ahead costs almost nothing. It
  // returns success with an empty image, which AccumulateSample recognises. Spatial sample 0 is
  // never skipped, so a value left over from the previous frame does no harm.
  const int32 passIndex = InSampleState.GetSampleIndex();
  // A spatial sample that the first sample pass of its temporal sample drew already.
  if (!bPathTrace && InSampleState.SpatialSampleIndex > 0 && passIndex <= LastSampleDrawnAhead) {
    OutImage = FRenderedImage();
    return true;
  }
  FRenderScene scene;
  if (!GatherScene(*world, InSampleState.ViewInfo, scene)) {
    OutError = "The world could not be gathered for rendering from the current view";
    return false;
  }
  // The scene is a local built anew for each view, so whatever a subclass adds must be added on
  // every call.
  SetupRenderScene(scene);

  FRenderSettings settings;
  settings.Width = InSampleState.BackbufferSize.X;
  settings.Height = InSampleState.BackbufferSize.Y;
  settings.Seed = InSampleState.FrameSeed;
  const int32 passCount = std::max(1, InSampleState.GetSampleCount());
  int32 passesDrawn = 1;
  if (bPathTrace) {
    int32 frameSamples = 1;
    if (!GetPathTracingSettings(frameSamples, settings.MaxBounces, OutError)) return false;
    // Every pass renders an equal share; together they walk one sample sequence.
    settings.SamplesPerPixel = (frameSamples + passCount - 1) / passCount;
    settings.TemporalSampleIndex = passIndex;
    settings.AdaptiveThreshold = std::max(0.0f, CVarPathTracingAdaptiveThreshold->GetFloat());
    settings.AdaptiveMinSamples = std::max(1, CVarPathTracingAdaptiveMinSamples->GetInt());
    settings.bDenoise = CVarDiffuseIndirectDenoiser->GetInt() != 0;
  } else if (IsAntiAliasingSupported()) {
    // The jitter walks the sample sequence, one sample per pass. The spatial samples of one
    // temporal sample see the same scene from the same view, so the first of them draws them
    // all in one call (the projection and binning done once) unless the lens moves per call.
    const int32 spatialCount = InSampleState.SpatialSampleCount;
    passesDrawn = InSampleState.SpatialSampleIndex == 0 && SpatialSamplesShareACall(scene.Camera, spatialCount)
                      ? spatialCount
                      : 1;
    settings.SpatialSamples = passesDrawn;
    // A shared call is numbered by temporal sample, because it covers that sample's whole spatial
    // block; a single draw is numbered by its pass within the frame.
    settings.TemporalSampleIndex = passesDrawn > 1 ? InSampleState.TemporalSampleIndex : passIndex;
  }
  // A call at pass 8 that draws 4 samples sets this to 11, so passes 9 to 11 are skipped. A call
  // that draws one sample sets it to its own index, and the next pass renders as usual. Layers
  // write the field as well as the main view; they use the same view and sample counts.
  LastSampleDrawnAhead = passIndex + passesDrawn - 1;
  using FClock = kelvo::renderer::FRenderProgress::FClock;
  const auto printLine = [](const FString& line) {
    if (!line.empty()) KELVO_LOG(LogMovieRenderPipeline, Display, "%s", line.c_str());
  };
  // Frames whose result is thrown away report no progress.
  kelvo::renderer::FRenderProgress* progress = InSampleState.bDiscardResult ? nullptr : Progress.get();
  if (progress) {
    if (InSampleState.IsFirstSample()) progress->BeginFrame(passCount, FClock::now());
    // A call drawing several passes' samples reports them as the passes they stand for.
    settings.Progress = [progress, passIndex, passesDrawn, &printLine](float fraction) {
      const float passes = std::clamp(fraction, 0.0f, 1.0f) * float(passesDrawn);
      const int32 done = std::min(int32(passes), passesDrawn - 1);
      printLine(progress->PassProgress(passIndex + done, passes - float(done), FClock::now()));
    };
  }
  // The path tracer samples the lens itself; the rasteriser moves it between calls.
  const int32 lensCalls = bPathTrace ? 1 : LensCallsPerPass(scene.Camera, passCount);
  // Each pass takes its own run of lens positions: with 3 calls per pass, pass 2 starts at
  // position 6, right after the ones pass 1 used.
  const bool bRendered = lensCalls > 1
                             ? kelvo::renderer::RenderLensPositions(*renderer, scene, settings, passIndex * lensCalls,
                                                                    lensCalls, OutImage, OutError)
                             : renderer->Render(scene, settings, OutImage, OutError);
  if (bRendered && progress) printLine(progress->PassFinished(passIndex + passesDrawn - 1, FClock::now()));
  return bRendered;
}

// A new accumulator is appended the first time a pass is seen. That can move the others in the
// vector, so a returned reference holds only until the next call.
FMoviePipelineSampleAccumulator& UMoviePipelineDeferredPassBase::AccumulatorFor(
    const FMoviePipelinePassIdentifier& InPass) {
  for (auto& [id, accumulator] : Accumulators)
    if (id == InPass) return accumulator;
  Accumulators.emplace_back(InPass, FMoviePipelineSampleAccumulator{});
  return Accumulators.back().second;
}

void UMoviePipelineDeferredPassBase::AccumulateSample(const FMoviePipelinePassIdentifier& InPass, int32 InSortingOrder,
                                                      const FMoviePipelineRenderPassMetrics& InSampleState,
                                                      const FRenderedImage& InImage,
                                                      EMoviePipelineAlphaSource InAlphaSource) {
  // Discarded samples leave before the accumulator is looked up, so they neither create one nor
  // reset it.
  if (InSampleState.bDiscardResult) return;
  FMoviePipelineSampleAccumulator& accumulator = AccumulatorFor(InPass);
  if (InSampleState.IsFirstSample()) accumulator.Reset(InSampleState.BackbufferSize);
  // An empty image: the pass's samples were drawn with an earlier pass of the frame.
  const bool bDrawnAhead = InImage.Width == 0 && InImage.Height == 0 && InSampleState.SpatialSampleIndex > 0;
  if (!bDrawnAhead && !accumulator.AddSample(InImage, InAlphaSource))
    return FailSample(kelvo::str::Printf("Pass %s rendered a %dx%d image for a %dx%d frame", InPass.Name.c_str(),
                                         InImage.Width, InImage.Height, InSampleState.BackbufferSize.X,
                                         InSampleState.BackbufferSize.Y));
  // A sample drawn ahead must get this far too: when spatial samples share a call, the frame's
  // last sample is one of them, and returning early would mean the frame is never delivered.
  if (!InSampleState.IsLastSample()) return;
  auto payload = std::make_shared<FImagePixelDataPayload>();
  payload->PassIdentifier = InPass;
  payload->SampleState = InSampleState.OutputState;
  payload->SortingOrder = InSortingOrder;
  payload->bRequireTransparentOutput = InAlphaSource != EMoviePipelineAlphaSource::Opaque;
  std::vector<FLinearColor> pixels = accumulator.ResolveLinear();
  // Works on the merged linear pixels, once per frame and before they are narrowed to half floats.
  // The post-process settings come from the view of the frame's last sample.
  FinishResolvedFrame(InSampleState, accumulator.GetSize(), pixels);
  auto data = std::make_unique<TImagePixelData<FFloat16Color>>(
      accumulator.GetSize(), FMoviePipelineSampleAccumulator::ToHalf(pixels), payload);
  if (UMoviePipeline* pipeline = GetPipeline()) pipeline->AddPassFrame(InPass, std::move(data));
}

void UMoviePipelineDeferredPassBase::FinishResolvedFrame(const FMoviePipelineRenderPassMetrics& InSampleState,
                                                         FIntPoint InSize,
                                                         std::vector<FLinearColor>& InOutPixels) const {
  kelvo::renderer::ApplyPostProcess(kelvo::renderer::MakeRenderPostProcess(InSampleState.ViewInfo), InSize.X, InSize.Y,
                                    InOutPixels);
}

void UMoviePipelineDeferredPassBase::FailSample(const FString& Error) {
  if (UMoviePipeline* pipeline = GetPipeline()) pipeline->ReportError(Error);
}
