/*
 * Carries the render-specific fields of a queue job along when one job is copied onto another, and
 * sets four of its output names from a single value.
 */
#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"

KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineExecutorJob, "KelvoRenderPipelineExecutorJob", "/Script/KELVO")

void UKelvoRenderPipelineExecutorJob::CopyPropertiesFrom(const UMoviePipelineExecutorJob& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* Kelvo = Cast<UKelvoRenderPipelineExecutorJob>(&Source);
  // A source of another job class has none of these fields. The engine's part is copied by then,
  // and the fields below keep their values.
  if (!Kelvo) return;
  Choices = Kelvo->Choices;
  SceneID = Kelvo->SceneID;
  HdrID = Kelvo->HdrID;
  ModelFileName = Kelvo->ModelFileName;
  LightingID = Kelvo->LightingID;
  ViewPresetName = Kelvo->ViewPresetName;
  DisplayName = Kelvo->DisplayName;
  bIsAlphaJob = Kelvo->bIsAlphaJob;
  bIsSmartOriginSubject = Kelvo->bIsSmartOriginSubject;
  bIsAutoFocus = Kelvo->bIsAutoFocus;
  bIsAutoFrame = Kelvo->bIsAutoFrame;
}

void UKelvoRenderPipelineExecutorJob::SetOutputNames(const FKelvoRenderNames& Names) {
  SceneID = Names.Scene;
  ModelFileName = Names.ModelFile;
  LightingID = Names.LightRig;
  ViewPresetName = Names.CameraPreset;
}
