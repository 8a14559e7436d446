#pragma once
// UMoviePipeline: renders one executor job. Initialize it with the job; from
// then on the engine loop's begin-frame event drives it:
//
//   engine warm-up frames (nothing drawn; the sequence held at the first frame
//     or playing the frames before it)
//   render warm-up frames (at the first frame; drawn and thrown away when asked)
//   one output frame per tick: the sequence evaluated at the frame, the camera
//     cut's camera as the view, every sample of every pass accumulated, the
//     merged half-float frame handed to every output
//   finalise: outputs flushed, every output future waited for
//   finished: settings torn down, the work-finished events with the result
//
// A job that cannot render (no job or configuration, a sequence that does not
// load, no world, a non-positive resolution or frame rate, an empty range)
// finishes as failed on the next tick. Whatever happens, the work-finished
// event fires exactly once.

#include <future>
#include <memory>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/delegates/Delegates.h"
#include "engine/framework/CameraComponent.h"
#include "engine/movie_pipeline/ImagePixelData.h"
#include "engine/movie_pipeline/MoviePipelineOutputData.h"
#include "engine/movie_pipeline/MoviePipelineRenderPass.h"
#include "engine/sequencer/FrameRate.h"
#include "engine/object/WeakObjectPtr.h"

class ULevelSequence;
class UMoviePipelineExecutorJob;
class UMoviePipelineExecutorShot;
class UMoviePipelineMasterConfig;
class UMoviePipelineOutputBase;
class UMoviePipelineRenderPass;
class UMoviePipelineSetting;

enum class EMovieRenderPipelineState : uint8 { Uninitialized, ProducingFrames, Finalize, Export, Finished };

class UMoviePipeline : public UObject {
  KELVO_CLASS(UMoviePipeline, UObject)

 public:
  void BeginDestroy() override;

  // Starts rendering `InJob` (see above). A second call is ignored.
  void Initialize(UMoviePipelineExecutorJob* InJob);

  // Asks the pipeline to stop producing frames; what was produced is still
  // finalised and reported. bIsError makes the result a failure; without it a
  // job cut short is reported interrupted, which is not a success either.
  void RequestShutdown(bool bIsError = false);
  // Stops now: waits for every outstanding output, finalises, tears down and
  // reports. Does nothing once finished.
  void Shutdown(bool bError = false);
  bool IsShutdownRequested() const noexcept { return bShutdownRequested; }
  EMovieRenderPipelineState GetPipelineState() const noexcept { return PipelineState; }
  // Logs the error and shuts down with an error at the next tick.
  void ReportError(const FString& InError);
  bool HasFatalError() const noexcept { return bFatalError; }
  // A shutdown request, not an error, ended it before its last frame.
  bool WasInterrupted() const noexcept;

  UMoviePipelineExecutorJob* GetCurrentJob() const;
  UMoviePipelineMasterConfig* GetPipelineMasterConfig() const;
  ULevelSequence* GetTargetSequence() const;
  std::vector<UMoviePipelineExecutorShot*> GetActiveShotList() const;
  const FDateTime& GetInitializationTime() const noexcept { return InitializationTime; }
  // The rate output frames are rendered at, set when the job starts.
  FFrameRate GetOutputFrameRate() const noexcept { return FrameRate; }
  // 0..1: output frames done over output frames to do.
  float GetCompletionPercentage() const;
  // Output frames of the job, and those rendered so far (0 while warming up).
  int32 GetOutputFrameCount() const noexcept { return NumOutputFrames; }
  int32 GetOutputFramesDone() const noexcept { return NextOutputIndex; }
  // Samples each output frame is made of (spatial times temporal).
  int32 GetSamplesPerFrame() const noexcept { return SpatialSampleCount * TemporalSampleCount; }
  // Samples of the frame being rendered that are done (all of them between frames).
  int32 GetSamplesDoneThisFrame() const noexcept { return SamplesDoneThisFrame; }
  // The view of the frame being rendered.
  const FMinimalViewInfo& GetCurrentViewInfo() const noexcept { return CurrentViewInfo; }

  // Resolves an output file name for this job (see kelvo::movie_pipeline::
  // ResolveFilenameFormatArguments), with the frame's numbers when a state is given.
  virtual void ResolveFilenameFormatArguments(const FString& InFormatString,
                                              const TMap<FString, FString>& InFormatOverrides, FString& OutFinalPath,
                                              FMoviePipelineFormatArgs& OutFinalFormatArgs,
                                              const FMoviePipelineFrameOutputState* InOutputState = nullptr,
                                              int32 InFrameNumberOffset = 0) const;
  // The resolve parameters of this job and frame, as both resolvers start from them.
  FMoviePipelineFilenameResolveParams MakeFilenameResolveParams(const FString& InFormatString,
                                                                const TMap<FString, FString>& InFormatOverrides,
                                                                const FMoviePipelineFrameOutputState* InOutputState,
                                                                int32 InFrameNumberOffset) const;

  // Called by the passes with a finished frame of one of their output passes.
  void AddPassFrame(const FMoviePipelinePassIdentifier& InPass, std::unique_ptr<FImagePixelData> InData);
  // Called by the outputs for every file they write; the job finishes only
  // when every future is ready, and a false one makes it fail.
  void AddOutputFuture(std::future<bool>&& OutputFuture, const FMoviePipelineOutputFutureData& InData);

  // The widget class the content shows while rendering; its executor puts it on the screen.
  UClass* DebugWidgetClass = nullptr;

  // Fires once, when the pipeline is finished.
  TDynamicMulticastDelegate<FMoviePipelineOutputData> OnMoviePipelineWorkFinishedDelegate;
  TMulticastDelegate<const FMoviePipelineOutputData&> OnMoviePipelineWorkFinishedDelegateNative;

 private:
  struct FOutputFuture {
    std::future<bool> Future;
    FMoviePipelineOutputFutureData Data;
    std::size_t Order = 0;  // registration order, which the report keeps
  };
  void CollectOutput(FOutputFuture& Output);

  bool SetupJob(FString& OutError);
  void OnEngineTickBeginFrame();
  void TickProducingFrames();
  void TickFinalize(bool bBlock);
  void EvaluateSequenceAt(int32 InFrame);
  void RenderFrame(int32 InFrame, int32 InOutputIndex, bool bDiscard);
  void FinishPipeline();
  void TeardownSettings();
  FMoviePipelineOutputData BuildOutputData() const;

  TWeakObjectPtr<UMoviePipelineExecutorJob> CurrentJob;
  TWeakObjectPtr<ULevelSequence> TargetSequence;
  std::vector<TWeakObjectPtr<UMoviePipelineExecutorShot>> ShotList;
  std::vector<TWeakObjectPtr<UMoviePipelineSetting>> SetUpSettings;  // in setup order
  std::vector<TWeakObjectPtr<UMoviePipelineRenderPass>> RenderPasses;
  std::vector<TWeakObjectPtr<UMoviePipelineOutputBase>> Outputs;
  std::vector<FMoviePipelinePassIdentifier> ExpectedPasses;
  std::vector<FOutputFuture> OutputFutures;
  std::vector<std::pair<std::size_t, FMoviePipelineOutputFutureData>> CompletedOutputs;
  std::size_t NumRegisteredOutputs = 0;
  std::unique_ptr<FMoviePipelineMergerOutputFrame> PendingFrame;

  FDateTime InitializationTime;
  FMinimalViewInfo CurrentViewInfo;
  FIntPoint Resolution{0, 0};
  FFrameRate FrameRate;
  int32 FirstFrame = 0;
  int32 NumOutputFrames = 0;
  int32 NextOutputIndex = 0;
  int32 EngineWarmUpRemaining = 0;
  int32 RenderWarmUpRemaining = 0;
  bool bWarmUpFromPreRoll = false;
  bool bRenderWarmUpFrames = false;
  int32 SpatialSampleCount = 1;
  int32 TemporalSampleCount = 1;
  int32 SamplesDoneThisFrame = 0;
  FDelegateHandle BeginFrameHandle;

  EMovieRenderPipelineState PipelineState = EMovieRenderPipelineState::Uninitialized;
  bool bInitializeCalled = false;
  bool bShutdownRequested = false;
  bool bFatalError = false;
  bool bOutputsFinalizeBegun = false;
  bool bFinishBroadcast = false;
};
