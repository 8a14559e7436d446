#pragma once
// UKelvoRenderPipelineExecutor: renders the queue of a local render, one job
// after another. For each job it puts the application into cinematic mode,
// loads the job's scene, model, HDR and light rig through the hub's
// settings-file level, waits for the scene, runs a UKelvoMoviePipeline on
// the fifth frame after that, and restores what it changed. At the end of the
// queue it quits an automated run, or gives the application back to the user
// (and, on a cloud machine, uploads the renders).
//
// A job that cannot run (wrong class, another world, no configuration, a
// sequence that does not load, a scene that never arrives) ends as failed at
// once; every job is reported finished exactly once.
//
// Quitting mid-render ends the current job as interrupted (a failure) and
// starts no further job; neither does cancelling all jobs. An interrupted
// automated run fails.

#include <optional>

#include "engine/core/IntPoint.h"
#include "engine/delegates/Delegates.h"
#include "engine/movie_pipeline/MoviePipelineLinearExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineOutputData.h"
#include "session/KelvoSettings.h"

class UKelvoSubsystem;
class UUserWidget;
class UWorld;

class UKelvoRenderPipelineExecutor : public UMoviePipelineLinearExecutorBase {
  KELVO_CLASS(UKelvoRenderPipelineExecutor, UMoviePipelineLinearExecutorBase)

 public:
  ~UKelvoRenderPipelineExecutor() override;

  // Frames between the scene being ready and the pipeline starting.
  static constexpr int32 InitializationFrames = 4;
  // A scene that has not loaded after this many frames fails its job.
  static constexpr int32 MaxSceneWaitFrames = 600;

  void Execute(UMoviePipelineQueue* InPipelineQueue) override;
  // Also ends a job still waiting for its scene, which has no pipeline to cancel.
  void CancelAllJobs() override;

  // For the content; the native code does not read it.
  UClass* RenderPreviewClass = nullptr;
  // The content's render preview, shown over the window while a pipeline runs.
  static constexpr const char* RenderPreviewWidgetPath = "/Game/UI/Render/RenderPreview.RenderPreview_C";
  bool bCurrentJobAlpha = false;
  bool bCurrentSmartOrigin = false;
  bool bCurrentAutoFocus = false;
  bool bCurrentAutoFrame = false;
  FIntPoint CurrentJobResolution{1920, 1080};

 protected:
  void StartJob(UMoviePipelineExecutorJob* InJob) override;
  void OnExecutorFinishedImpl() override;

 private:
  // Bound to the hub's OnCurrentSceneChanged while a scene loads.
  void OnMapLoadFinished();
  void OnBeginFrameTick();
  void OnMoviePipelineFinished(const FMoviePipelineOutputData& Output);
  void OnApplicationQuit();

  // Ends the current job as failed without a pipeline.
  void FailCurrentJob(const FString& Reason);
  // The jobs not yet started never start; the base then finishes the render.
  void StopAfterCurrentJob();
  void EndJobWithoutPipeline();
  FString CurrentJobName() const;
  void SaveStateBeforeRender();
  void RestoreStateAfterRender();
  void StopListening();

  UKelvoSubsystem* GetHub() const;

  int32 RemainingInitializationFrames = InitializationFrames;
  int32 SceneWaitFrames = 0;
  bool bWaitingForScene = false;
  // The current job was reported finished; guards against a second report.
  bool bJobReported = true;
  // The application began to quit while a job ran.
  bool bInterruptedByQuit = false;
  bool bStateSaved = false;
  bool bSavedCinematicMode = false;
  bool bSavedHidePawnInCinematicMode = false;
  bool bSavedUseFixedTimeStep = false;
  double SavedFixedDeltaTime = 1.0;
  // The game window's title before the job; the job's progress shows there meanwhile.
  std::optional<FString> SavedWindowTitle;
  // The pipeline's preview widget while it is in the viewport.
  TWeakObjectPtr<UUserWidget> PreviewWidget;
  void ShowPreview(UClass* WidgetClass);
  void RemovePreview();
  // The user's scene, HDR and light rig before the queue: jobs render in them
  // unless they name their own, and the user gets them back at the end.
  FKelvoSettings UserChoices;
  FDelegateHandle BeginFrameHandle;
  FDelegateHandle PreExitHandle;
  FDelegateHandle WorkFinishedHandle;
  FDelegateHandle SceneChangedHandle;
};
