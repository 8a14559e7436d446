/*
 * Renders each sample either as the full view or as a single stencil layer, lights the scene from
 * the current HDR row and converts resolved frames to the job's output colour space. SetupImpl has
 * to run before rendering, because it obtains the environment cache and picks the colour space
 * that the later steps read; TeardownImpl lets the cache go. Whether a stencil layer was added
 * decides a sample's route, output identifier and alpha source. The path tracing variant inherits
 * all of this and supplies its own show flags and its sample and bounce counts.
 */
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"

#include <algorithm>

#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineStencilLayerScope.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "render/pipeline/HdrBackdrop.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/pipeline/KelvoRenderPipelineSetting.h"
#include "render/pipeline/StaticMeshGather.h"
#include "session/scenes/KelvoHdrLookup.h"

KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineDeferredPass, "KelvoRenderPipelineDeferredPass", "/Script/KELVO")
KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineDeferredPass_PathTracer, "KelvoRenderPipelineDeferredPass_PathTracer",
                      "/Script/KELVO")

void UKelvoRenderPipelineDeferredPass::AddStencilLayer(const FName& Layer) {
  // Insertion order matters, since the front entry is the layer that gets rendered. Adding the
  // same layer twice leaves one entry and so does not trigger the warning in SetupImpl.
  if (std::find(StencilLayers.begin(), StencilLayers.end(), Layer) == StencilLayers.end())
    StencilLayers.push_back(Layer);
}

FMoviePipelinePassIdentifier UKelvoRenderPipelineDeferredPass::GetLayerPassIdentifier() const {
  if (StencilLayers.empty()) return PassIdentifier;
  return FMoviePipelinePassIdentifier(PassIdentifier.Name + StencilLayers.front().ToString());
}

void UKelvoRenderPipelineDeferredPass::SetupImpl(const FMoviePipelineRenderPassInitSettings& InPassInitSettings) {
  Super::SetupImpl(InPassInitSettings);
  const FMoviePipelineRenderers* Renderers = GetRenderers();
  // Without shared renderers the pass gets a cache of its own, so SetupRenderScene still works but
  // the decoded image is not shared with other passes.
  EnvironmentCache = Renderers ? Renderers->GetShared<kelvo::render::FHdrEnvironmentCache>()
                               : std::make_shared<kelvo::render::FHdrEnvironmentCache>();
  // Cleared here so that each setup can log the missing environment once more.
  bEnvironmentWarned = false;
  // Set back to Linear before the lookup, so a colour space from an earlier setup does not survive
  // when the configuration has no enabled colour setting.
  OutputColorSpace = kelvo::render::EOutputColorSpace::Linear;
  const UMoviePipeline* Pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* Config = Pipeline ? Pipeline->GetPipelineMasterConfig() : nullptr;
  if (const auto* Color = Config ? Config->FindSetting<UMoviePipelineColorSetting>() : nullptr;
      Color && Color->OCIOConfiguration.bIsEnabled)
    OutputColorSpace = kelvo::render::OutputColorSpaceFromName(
        Color->OCIOConfiguration.ColorConfiguration.DestinationColorSpace.ColorSpaceName);
  // A second layer would need a second target; a default layer would be one.
  if (StencilLayers.size() > 1)
    KELVO_LOG(LogKelvoRender, Warning, "Pass %s renders only its first stencil layer, %s", PassIdentifier.Name.c_str(),
              StencilLayers.front().ToString().c_str());
}

void UKelvoRenderPipelineDeferredPass::TeardownImpl() {
  // Drops this pass's reference only; a cache shared through the renderers lives on while another
  // owner holds it.
  EnvironmentCache.reset();
  Super::TeardownImpl();
}

void UKelvoRenderPipelineDeferredPass::GatherOutputPassesImpl(
    std::vector<FMoviePipelinePassIdentifier>& ExpectedRenderPasses) {
  // Must announce the same identifier that RenderSample_GameThread accumulates under. With no
  // layer this is the plain PassIdentifier, matching the first branch there.
  ExpectedRenderPasses.push_back(GetLayerPassIdentifier());
}

void UKelvoRenderPipelineDeferredPass::RenderSample_GameThread(const FMoviePipelineRenderPassMetrics& InSampleState) {
  kelvo::renderer::FRenderedImage Image;
  FString Error;
  if (StencilLayers.empty()) {
    if (!RenderView(InSampleState, Image, Error)) return FailSample(Error);
    AccumulateSample(
        PassIdentifier, GetOutputFileSortingOrder(), InSampleState, Image,
        bAccumulatorIncludesAlpha ? EMoviePipelineAlphaSource::ImageAlpha : EMoviePipelineAlphaSource::Opaque);
    return;
  }
  // The full view above needs no world here, but the layer scope works on the world's actors, so a
  // missing world fails the sample.
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  if (!World) return FailSample("no world to render the stencil layer in");
  {
    // Every actor outside the layer gets stencil 0 for this sample only.
    const FMoviePipelineStencilLayerScope Layer(*World, StencilLayers.front());
    // Returning from inside the block still destroys the scope object, so a failed render ends the
    // stencil change as well.
    if (!RenderView(InSampleState, Image, Error)) return FailSample(Error);
  }
  // The layer sorts one place after the pass's own order: for the path tracer, whose order is 2,
  // it is 3.
  AccumulateSample(GetLayerPassIdentifier(), GetOutputFileSortingOrder() + 1, InSampleState, Image,
                   EMoviePipelineAlphaSource::LayerCoverage);
}

void UKelvoRenderPipelineDeferredPass::FinishResolvedFrame(const FMoviePipelineRenderPassMetrics& InSampleState,
                                                           FIntPoint InSize,
                                                           std::vector<FLinearColor>& InOutPixels) const {
  Super::FinishResolvedFrame(InSampleState, InSize, InOutPixels);
  // Works on the resolved frame after the base class has finished it, not on single samples, so
  // the samples are accumulated before the transform.
  kelvo::render::ApplyOutputColorSpace(OutputColorSpace, InOutPixels);
}

void UKelvoRenderPipelineDeferredPass::SetupRenderScene(kelvo::renderer::FRenderScene& InOutScene) const {
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  // The renderers gather procedural meshes; the world's static meshes (the focus plane) join them here.
  if (World) kelvo::render::AddStaticMeshes(*World, InOutScene);
  // A null world gives a null game instance. Without a lookup the method returns silently and the
  // scene keeps its environment; the warning below is for a lookup that exists but yields no
  // usable row.
  IKelvoHdrLookup* Hdrs = FindHdrLookup(World ? World->GetGameInstance() : nullptr);
  if (!Hdrs) return;
  FHdrRow Row;
  FString Error;
  const FString RowId = Hdrs->GetCurrentHdrRowID().ToString();
  // The branches form a chain: each failure leaves its reason in Error and falls through to the
  // shared warning, and only a successful Fill returns early. The backdrop is therefore never
  // given a row whose environment failed to load.
  if (!Hdrs->GetHdrRow(RowId, Row)) {
    Error = "there is no HDR row '" + RowId + "'";
  } else if (!EnvironmentCache) {
    Error = "the pass was not set up";
  } else if (EnvironmentCache->Fill(Row, InOutScene.Environment, Error)) {
    // The scene placed the projection geometry; the row says its shape and height.
    if (InOutScene.Backdrop.IsValid()) kelvo::render::ApplyHdrRow(Row, InOutScene.Backdrop);
    return;
  }
  // The scene's own environment, if it has one, stays.
  if (!bEnvironmentWarned) {
    // The flag is mutable because this method is const; it keeps a failure that repeats with every
    // rendered scene from flooding the log.
    KELVO_LOG(LogKelvoRender, Warning, "Rendering without the HDR environment: %s", Error.c_str());
    bEnvironmentWarned = true;
  }
}

UKelvoRenderPipelineDeferredPass_PathTracer::UKelvoRenderPipelineDeferredPass_PathTracer() {
  PassIdentifier = FMoviePipelinePassIdentifier("PathTracer");
}

void UKelvoRenderPipelineDeferredPass_PathTracer::GetViewShowFlags(FEngineShowFlags& OutShowFlags,
                                                                   EViewModeIndex& OutViewModeIndex) const {
  // Starts from default flags, discarding whatever the caller passed in, and then turns path
  // tracing on.
  OutShowFlags = FEngineShowFlags();
  OutShowFlags.PathTracing = true;
  OutViewModeIndex = EViewModeIndex::VMI_PathTracing;
}

bool UKelvoRenderPipelineDeferredPass_PathTracer::GetPathTracingSettings(int32& OutSamplesPerPixel,
                                                                         int32& OutMaxBounces,
                                                                         FString& OutError) const {
  const UMoviePipeline* Pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* Config = Pipeline ? Pipeline->GetPipelineMasterConfig() : nullptr;
  const UKelvoRenderPipelineSetting* Kelvo = Config ? Config->FindSetting<UKelvoRenderPipelineSetting>() : nullptr;
  // Without the application's setting the base class decides alone, and the checks below are
  // skipped.
  if (!Kelvo) return Super::GetPathTracingSettings(OutSamplesPerPixel, OutMaxBounces, OutError);
  // A variable still at its registered default was not chosen by anyone.
  const auto UserValue = [](const char* Name, int32& InOutValue) {
    const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
    // Tests who set the variable, not its value, so one explicitly set to its default number still
    // overrides the configuration. The result tells the caller which source to name in an error.
    if (Variable && Variable->GetSetBy() != ECVF_SetByConstructor) InOutValue = Variable->GetInt();
    return Variable && Variable->GetSetBy() != ECVF_SetByConstructor;
  };
  // The configuration's values go in first and are overwritten where a variable was set. With
  // PathTraceSpatialSamples at 64 and r.PathTracing.SamplesPerPixel set to 0, the count becomes 0
  // and the error names the variable, not the field.
  OutSamplesPerPixel = Kelvo->PathTraceSpatialSamples;
  OutMaxBounces = Kelvo->PathTraceMaxBounces;
  const bool bSamplesFromVariable = UserValue("r.PathTracing.SamplesPerPixel", OutSamplesPerPixel);
  const bool bBouncesFromVariable = UserValue("r.PathTracing.MaxBounces", OutMaxBounces);
  if (OutSamplesPerPixel < 1) {
    OutError = kelvo::str::Printf("%s is %d; the path tracer needs at least 1 sample per pixel",
                                  bSamplesFromVariable ? "r.PathTracing.SamplesPerPixel" : "PathTraceSpatialSamples",
                                  OutSamplesPerPixel);
    return false;
  }
  // Zero bounces is accepted; -1 is refused. On refusal the out parameters already hold the
  // rejected values, so callers must go by the return value.
  if (OutMaxBounces < 0) {
    OutError =
        kelvo::str::Printf("%s is %d; the bounce limit cannot be negative",
                           bBouncesFromVariable ? "r.PathTracing.MaxBounces" : "PathTraceMaxBounces", OutMaxBounces);
    return false;
  }
  return true;
}
