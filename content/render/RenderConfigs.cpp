/*
 * Builds the still and movie render configurations and hands both to the hub when this subsystem
 * initializes. The two share the deferred pass and the anti-aliasing sample count; they differ in
 * their output and in the number of path-traced samples.
 */
#include "content/render/RenderConfigs.h"

#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "render/pipeline/KelvoRenderPipelineSetting.h"
#include "render/pipeline/MoviePipelineMpgOutput.h"
#include "session/KelvoSubsystem.h"

KELVO_IMPLEMENT_CLASS(UContentRenderConfigs, "ContentRenderConfigs", "/Game/Render/ContentRenderConfigs")

UMoviePipelineMasterConfig* UContentRenderConfigs::MakeStillConfig(UObject* Outer) {
  // Both configurations are created under the same Outer, and their different names keep them
  // apart there.
  auto* Config = NewObject<UMoviePipelineMasterConfig>(Outer, FName("StillConfig"));
  Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass>();
  Config->FindOrAddSetting<UKelvoMoviePipelineOutput_PNG>();
  Config->FindOrAddSetting<UKelvoRenderPipelineSetting>()->PathTraceSpatialSamples = StillPathTraceSamples;
  Config->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>()->SpatialSampleCount = StillSpatialSamples;
  return Config;
}

UMoviePipelineMasterConfig* UContentRenderConfigs::MakeMovieConfig(UObject* Outer) {
  auto* Config = NewObject<UMoviePipelineMasterConfig>(Outer, FName("MovieConfig"));
  Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass>();
  Config->FindOrAddSetting<UMoviePipelineMpgOutput>();
  // A movie frame takes 16 path-traced samples where a still takes 64, a quarter of the work for
  // each of many frames.
  Config->FindOrAddSetting<UKelvoRenderPipelineSetting>()->PathTraceSpatialSamples = MoviePathTraceSamples;
  // A movie's frames are anti-aliased like a still: one sample a pixel left
  // thin edges (a vase's rim) stepped and flickering from frame to frame.
  Config->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>()->SpatialSampleCount = StillSpatialSamples;
  return Config;
}

void UContentRenderConfigs::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Asking for the hub as a dependency has it initialized before it is used here, whatever order
  // the collection would otherwise follow. Without a hub no configuration is built.
  auto* Hub = Collection.InitializeDependency<UKelvoSubsystem>();
  if (!Hub) return;
  Hub->SetDefaultConfigs(MakeStillConfig(Hub), MakeMovieConfig(Hub));
}
