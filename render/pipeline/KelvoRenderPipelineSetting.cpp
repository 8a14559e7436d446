/*
 * Supplies the application's file-name tokens for a job and copies its render options between
 * settings. The tokens are read from the queue job, not from this object's options, so changing an
 * option here does not change a name.
 */
#include "render/pipeline/KelvoRenderPipelineSetting.h"

#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"
#include "render/pipeline/OutputNaming.h"

KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineSetting, "KelvoRenderPipelineSetting", "/Script/KELVO")

void UKelvoRenderPipelineSetting::GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const {
  const auto* Job = Cast<UKelvoRenderPipelineExecutorJob>(InOutFormatArgs.InJob);
  // For a job of another class, or none, the argument map stays untouched.
  if (!Job) return;
  // The ids come from settings files, job packages and profiles: each token
  // is sanitised so that it cannot name another folder.
  TMap<FString, FString>& Arguments = InOutFormatArgs.FilenameArguments;
  // Written as text because file-name arguments are strings.
  Arguments.Add("alpha", Job->bIsAlphaJob ? "True" : "False");
  Arguments.Add("model", kelvo::render::ModelToken(Job->ModelFileName));
  Arguments.Add("scene", kelvo::render::SceneToken(Job->SceneID));
  Arguments.Add("lighting", kelvo::render::LightingToken(Job->LightingID));
  Arguments.Add("view_preset", kelvo::render::ViewPresetToken(Job->ViewPresetName));
}

void UKelvoRenderPipelineSetting::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* Kelvo = Cast<UKelvoRenderPipelineSetting>(&Source);
  // The base properties are already copied when the source is of another class; the options here
  // then keep their values.
  if (!Kelvo) return;
  // Each option is listed by hand, so a new one has to be added here too. Without its line a copy
  // would silently keep its own value: a source with 8 bounces would leave a fresh copy at the
  // default 32.
  bForceRayTracing = Kelvo->bForceRayTracing;
  bUseDenoisers = Kelvo->bUseDenoisers;
  bDenoiserTemporalAccumulate = Kelvo->bDenoiserTemporalAccumulate;
  PathTraceMaxBounces = Kelvo->PathTraceMaxBounces;
  PathTraceSpatialSamples = Kelvo->PathTraceSpatialSamples;
  PathTraceTemporalSamples = Kelvo->PathTraceTemporalSamples;
  bPathTraceDenoiser = Kelvo->bPathTraceDenoiser;
  bDLSSEnabled = Kelvo->bDLSSEnabled;
  bDLAAEnabled = Kelvo->bDLAAEnabled;
}
