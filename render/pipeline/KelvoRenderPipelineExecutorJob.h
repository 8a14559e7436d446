#pragma once
// UKelvoRenderPipelineExecutorJob: the queue job of a local render. Next to
// the engine's job data it carries the choices the executor stages before
// the job renders, the names the output files are named after and the flags
// the executor and the content read while it renders.

#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "session/jobs/KelvoRenderRequest.h"

class UKelvoRenderPipelineExecutorJob : public UMoviePipelineExecutorJob {
  KELVO_CLASS(UKelvoRenderPipelineExecutorJob, UMoviePipelineExecutorJob)

 public:
  // The render queue copies jobs field by field; ours travel along.
  void CopyPropertiesFrom(const UMoviePipelineExecutorJob& Source) override;

  // The scene, HDR row, model and light rig the job renders in.
  FKelvoRenderChoices Choices;

  // The output names below as one value, and back.
  FKelvoRenderNames GetOutputNames() const { return {SceneID, ModelFileName, LightingID, ViewPresetName}; }
  void SetOutputNames(const FKelvoRenderNames& Names);

  // "<pack>:<row>" ids; completed by the executor when empty.
  FString SceneID;
  FString HdrID;
  // Full path of the model file.
  FString ModelFileName;
  // Light rig and camera preset ids, replaced by their display names once
  // the scene has loaded.
  FString LightingID;
  FString ViewPresetName;
  // The render job's own name, for messages; JobName names the output files.
  FString DisplayName;
  bool bIsAlphaJob = false;
  bool bIsSmartOriginSubject = false;
  bool bIsAutoFocus = false;
  bool bIsAutoFrame = false;
};
