/*
 * Renders one job as a state machine stepped by the engine's begin-frame event. Setup gathers the
 * job's settings, passes and outputs into weak lists; each producing tick then does one warm-up
 * step or one output frame. Passes hand their pixels back through AddPassFrame into PendingFrame,
 * the outputs receive that frame, and the files they register through AddOutputFuture are
 * collected while finalising. Errors and stop requests only raise flags, which a later tick turns
 * into finalisation, so failed jobs take the same way out as good ones.
 */
#include "engine/movie_pipeline/MoviePipeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/framework/LongTickDelegates.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputBase.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineRenderPass.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/sequencer/MovieSceneEvaluation.h"
#include "engine/sequencer/MovieSceneFloatPropertyTarget.h"

KELVO_IMPLEMENT_CLASS(UMoviePipeline, "MoviePipeline", "/Script/MovieRenderPipelineCore")

namespace {

// A camera cut can be bound to the camera component itself or to the actor that carries it. Any
// other object gives null, and the caller falls back to the player's view.
UCameraComponent* FindCamera(UObject* bound) {
  if (auto* camera = Cast<UCameraComponent>(bound)) return camera;
  if (auto* actor = Cast<AActor>(bound)) return actor->FindComponentByClass<UCameraComponent>();
  return nullptr;
}

// Turns weak pointers into raw ones, in list order, dropping objects that are gone. The result is
// a copy, so the source list may change while a caller loops over it, but it does not keep the
// objects alive.
template <class T>
std::vector<T*> Alive(const std::vector<TWeakObjectPtr<T>>& list) {
  std::vector<T*> out;
  for (const TWeakObjectPtr<T>& item : list)
    if (T* alive = item.Get()) out.push_back(alive);
  return out;
}

}  // namespace

// Ends a pipeline that may be in any state. The tick hook goes first, then the settings, and last
// come the writes still running, which are waited for but whose results are not collected.
void UMoviePipeline::BeginDestroy() {
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  // Freed while running: console variables and the like still get their values back.
  if (!bFinishBroadcast) TeardownSettings();
  for (FOutputFuture& output : OutputFutures)
    if (output.Future.valid()) output.Future.wait();
  Super::BeginDestroy();
}

UMoviePipelineExecutorJob* UMoviePipeline::GetCurrentJob() const { return CurrentJob.Get(); }

ULevelSequence* UMoviePipeline::GetTargetSequence() const { return TargetSequence.Get(); }

UMoviePipelineMasterConfig* UMoviePipeline::GetPipelineMasterConfig() const {
  const UMoviePipelineExecutorJob* job = CurrentJob.Get();
  return job ? job->GetConfiguration() : nullptr;
}

std::vector<UMoviePipelineExecutorShot*> UMoviePipeline::GetActiveShotList() const { return Alive(ShotList); }

// A finished pipeline reports 1 even when it failed or was cut short. The second check keeps the
// division from a zero count before setup has found the range; 30 of 120 frames give 0.25.
float UMoviePipeline::GetCompletionPercentage() const {
  if (PipelineState == EMovieRenderPipelineState::Finished) return 1.0f;
  if (NumOutputFrames <= 0) return 0.0f;
  return static_cast<float>(NextOutputIndex) / static_cast<float>(NumOutputFrames);
}

void UMoviePipeline::Initialize(UMoviePipelineExecutorJob* InJob) {
  if (bInitializeCalled) {
    KELVO_LOG(LogMovieRenderPipeline, Warning, "Pipeline %s is already initialised", GetName().c_str());
    return;
  }
  bInitializeCalled = true;
  // Taken once and passed to each filename resolve, so the files of a long job agree on the time
  // in their names.
  InitializationTime = FDateTime::Now();
  CurrentJob = InJob;
  // The state and the tick hook are set before SetupJob runs, so that a failed setup still ends
  // normally: ReportError raises the shutdown flag, the next tick sees it and finalises, and the
  // listeners get their result.
  PipelineState = EMovieRenderPipelineState::ProducingFrames;
  BeginFrameHandle = FCoreDelegates::OnBeginFrame.AddWeakLambda(this, [this] { OnEngineTickBeginFrame(); });
  FString error;
  if (!SetupJob(error)) ReportError(error);
}

// Checks the job and fills the fields that the ticks read. Every check that can fail comes before
// the first setting or pass is set up, so a false return leaves TeardownSettings nothing to undo.
bool UMoviePipeline::SetupJob(FString& OutError) {
  UMoviePipelineExecutorJob* job = CurrentJob.Get();
  UMoviePipelineMasterConfig* config = GetPipelineMasterConfig();
  if (!job || !config) {
    OutError = "The pipeline was given no job, or a job without a configuration";
    return false;
  }
  UWorld* world = GetWorld();
  if (!IsValid(world)) {
    OutError = "Job '" + job->JobName + "' has no world to render in";
    return false;
  }
  ULevelSequence* sequence = Cast<ULevelSequence>(job->Sequence.TryLoad());
  if (!sequence || !sequence->GetMovieScene()) {
    OutError = "Failed to load the level sequence '" + job->Sequence.ToString() + "' of job '" + job->JobName + "'";
    return false;
  }
  TargetSequence = sequence;
  const UMovieScene& scene = *sequence->GetMovieScene();

  config->InitializeTransientSettings();
  const UMoviePipelineOutputSetting* output = config->GetOutputSettings();
  if (!output) {
    OutError = "Job '" + job->JobName + "' has no output setting";
    return false;
  }
  Resolution = output->OutputResolution;
  if (Resolution.X <= 0 || Resolution.Y <= 0) {
    OutError = kelvo::str::Printf("Job '%s' asks for an output resolution of %dx%d; both must be positive",
                                  job->JobName.c_str(), Resolution.X, Resolution.Y);
    return false;
  }
  FrameRate = config->GetEffectiveFrameRate(sequence);
  if (!FrameRate.IsValid()) {
    OutError = kelvo::str::Printf("Job '%s' asks for a frame rate of %d/%d; both parts must be positive",
                                  job->JobName.c_str(), FrameRate.Numerator, FrameRate.Denominator);
    return false;
  }

  // Frames run from FirstFrame up to but not including endFrame, so a custom range of 10 to 20
  // renders the ten frames 10 to 19.
  int32 endFrame = 0;
  if (output->bUseCustomPlaybackRange) {
    FirstFrame = output->CustomStartFrame;
    endFrame = output->CustomEndFrame;
  } else {
    const TRange<FFrameNumber>& range = scene.GetPlaybackRange();
    // An open bound has no value to convert, so this must be ruled out before the range is read.
    if (range.GetLowerBound().IsOpen() || range.GetUpperBound().IsOpen()) {
      OutError = "The level sequence of job '" + job->JobName + "' has an unbounded playback range";
      return false;
    }
    // The start is rounded down and the end up, so an output frame that the range covers only in
    // part is still rendered. With 24000 ticks and 24 frames a second, ticks 500 to 2500 become
    // 0.5 and 2.5, which gives frames 0, 1 and 2.
    const FFrameRate tick = scene.GetTickResolution();
    FirstFrame = ConvertFrameTime(FFrameTime(kelvo::sequencer::DiscreteInclusiveLower(range)), tick, FrameRate)
                     .FloorToFrame()
                     .Value;
    endFrame = ConvertFrameTime(FFrameTime(kelvo::sequencer::DiscreteExclusiveUpper(range)), tick, FrameRate)
                   .CeilToFrame()
                   .Value;
  }
  NumOutputFrames = endFrame - FirstFrame;
  if (NumOutputFrames <= 0) {
    OutError = kelvo::str::Printf("Job '%s' has no frames to render (frames %d to %d)", job->JobName.c_str(),
                                  FirstFrame, endFrame);
    return false;
  }

  const auto* antiAliasing = config->FindSettingIncludingTransient<UMoviePipelineAntiAliasingSetting>();
  // Sample counts are held to at least 1, so a missing or zero setting still renders each pass
  // once. The warm-up counts below are held to at least 0 because they are counted down to it.
  SpatialSampleCount = antiAliasing ? std::max(1, antiAliasing->SpatialSampleCount) : 1;
  TemporalSampleCount = antiAliasing ? std::max(1, antiAliasing->TemporalSampleCount) : 1;
  EngineWarmUpRemaining = antiAliasing ? std::max(0, antiAliasing->EngineWarmUpCount) : 0;
  RenderWarmUpRemaining = antiAliasing ? std::max(0, antiAliasing->RenderWarmUpCount) : 0;
  bWarmUpFromPreRoll = antiAliasing && antiAliasing->bUseCameraCutForWarmUp;
  bRenderWarmUpFrames = antiAliasing && antiAliasing->bRenderWarmUpFrames;

  for (UMoviePipelineRenderPass* pass : config->FindSettings<UMoviePipelineRenderPass>())
    RenderPasses.emplace_back(pass);
  if (RenderPasses.empty()) {
    OutError = "Job '" + job->JobName + "' has no render pass";
    return false;
  }
  // Outputs, unlike passes, may be absent: the frames are then rendered and dropped, and the job
  // can succeed without a file.
  for (UMoviePipelineOutputBase* out : config->FindSettings<UMoviePipelineOutputBase>()) Outputs.emplace_back(out);

  // A single shot stands for the whole sequence. This is why RenderFrame uses shot index 0 and
  // gives the same numbers for the shot as for the sequence.
  auto* shot = NewObject<UMoviePipelineExecutorShot>(this);
  shot->OuterName = sequence->GetName();
  ShotList.emplace_back(shot);
  // Evaluated before the settings and passes are set up, so they find the bound objects at the
  // first frame and CurrentViewInfo filled in.
  EvaluateSequenceAt(FirstFrame);

  // Only settings that were really set up are recorded, so teardown leaves the disabled ones
  // alone.
  for (UMoviePipelineSetting* setting : config->GetAllSettings()) {
    if (!setting->IsEnabled()) continue;
    setting->SetupForPipeline(this);
    SetUpSettings.emplace_back(setting);
  }
  // Passes are set up after the settings and torn down before them, so they work entirely within
  // the settings' effect. ExpectedPasses is gathered once here and copied into each frame.
  for (UMoviePipelineRenderPass* pass : Alive(RenderPasses)) {
    pass->Setup(FMoviePipelineRenderPassInitSettings{Resolution});
    pass->GatherOutputPasses(ExpectedPasses);
  }
  return true;
}

void UMoviePipeline::ReportError(const FString& InError) {
  KELVO_LOG(LogMovieRenderPipeline, Error, "%s", InError.c_str());
  RequestShutdown(true);
}

// The flags are only ever raised, so a plain request that follows an error cannot turn the failure
// into an interruption.
void UMoviePipeline::RequestShutdown(bool bIsError) {
  if (bIsError) bFatalError = true;
  bShutdownRequested = true;
}

// A request that arrives after the last frame cut nothing short: with 120 of 120 frames rendered
// this is false, and the job can still succeed.
bool UMoviePipeline::WasInterrupted() const noexcept {
  return bShutdownRequested && !bFatalError && NextOutputIndex < NumOutputFrames;
}

// Completes within the call: the blocking TickFinalize waits on each future in turn, so the list
// empties and FinishPipeline has run by the time this returns. Before Initialize it does nothing.
void UMoviePipeline::Shutdown(bool bError) {
  if (bFinishBroadcast || !bInitializeCalled) return;
  RequestShutdown(bError);
  PipelineState = EMovieRenderPipelineState::Finalize;
  TickFinalize(true);
}

void UMoviePipeline::OnEngineTickBeginFrame() {
  switch (PipelineState) {
    case EMovieRenderPipelineState::ProducingFrames:
      TickProducingFrames();
      break;
    // Both states share a handler because TickFinalize remembers how far it got and carries on
    // from there at the next tick.
    case EMovieRenderPipelineState::Finalize:
    case EMovieRenderPipelineState::Export:
      TickFinalize(false);
      break;
    default:
      break;
  }
}

void UMoviePipeline::TickProducingFrames() {
  // Checked before anything else, so that a job whose setup failed never reaches the rendering
  // below with its fields half filled.
  if (bShutdownRequested) {
    PipelineState = EMovieRenderPipelineState::Finalize;
    TickFinalize(false);
    return;
  }
  if (EngineWarmUpRemaining > 0) {
    // The count is lowered after the evaluation, so the pre-roll runs right up to the start: with
    // FirstFrame 100 and three warm-up frames it evaluates 97, 98 and 99.
    EvaluateSequenceAt(bWarmUpFromPreRoll ? FirstFrame - EngineWarmUpRemaining : FirstFrame);
    --EngineWarmUpRemaining;
    return;
  }
  if (RenderWarmUpRemaining > 0) {
    if (bRenderWarmUpFrames)
      RenderFrame(FirstFrame, 0, true);
    else
      EvaluateSequenceAt(FirstFrame);
    --RenderWarmUpRemaining;
    return;
  }
  if (NextOutputIndex < NumOutputFrames) {
    RenderFrame(FirstFrame + NextOutputIndex, NextOutputIndex, false);
    // Raised after the frame is rendered, so a listener that asks for progress during its samples
    // does not see it counted yet.
    ++NextOutputIndex;
    // A long movie shows that it moves; a single still needs no count.
    if (NumOutputFrames > 1)
      KELVO_LOG(LogMovieRenderPipeline, Display, "Rendered frame %d of %d", NextOutputIndex, NumOutputFrames);
  }
  // The switch happens in the tick that renders the last frame; finalising itself starts with the
  // next one.
  if (NextOutputIndex >= NumOutputFrames) PipelineState = EMovieRenderPipelineState::Finalize;
}

// Puts the bound objects where the sequence has them at an output frame and refreshes
// CurrentViewInfo. The frame number is converted to the sequence's own ticks first: at 24 frames
// and 24000 ticks a second, frame 10 is tick 10000. If the sequence is gone, the last view stays.
void UMoviePipeline::EvaluateSequenceAt(int32 InFrame) {
  ULevelSequence* sequence = TargetSequence.Get();
  const UMovieScene* scene = sequence ? sequence->GetMovieScene() : nullptr;
  if (!scene) return;
  const FFrameTime tickTime =
      ConvertFrameTime(FFrameTime(FFrameNumber(InFrame)), FrameRate, scene->GetTickResolution());
  const FMovieSceneEvaluation evaluation = kelvo::sequencer::EvaluateMovieScene(*scene, tickTime);
  for (const FMovieSceneFloatPropertyValue& value : evaluation.FloatProperties)
    for (UObject* bound : sequence->LocateBoundObjects(value.ObjectBinding))
      if (auto* target = dynamic_cast<IMovieSceneFloatPropertyTarget*>(bound))
        target->SetMovieSceneFloatProperty(value.PropertyPath, value.Value);

  // The camera is looked up and read after the animated values are applied. In the other order, a
  // camera with animated properties would show the view of the previous evaluation.
  UCameraComponent* camera =
      evaluation.CameraBinding ? FindCamera(sequence->LocateBoundObject(evaluation.CameraBinding->GetGuid())) : nullptr;
  if (camera) {
    camera->GetCameraView(0.0f, CurrentViewInfo);
    // The shot takes the name of the first camera owner found, and later cuts do not rename it.
    // While the name is empty, each evaluation tries again.
    if (UMoviePipelineExecutorShot* shot = ShotList.empty() ? nullptr : ShotList.front().Get();
        shot && shot->InnerName.empty())
      if (const AActor* owner = camera->GetOwner()) shot->InnerName = owner->GetName();
    return;
  }
  // Without a camera cut the job renders what the first player sees.
  if (const UWorld* world = GetWorld())
    if (const APlayerController* player = world->GetFirstPlayerController()) player->GetPlayerViewInfo(CurrentViewInfo);
}

// Renders all samples of one frame and hands the result to the outputs before it returns. Warm-up
// frames take the same path with bDiscard set, which keeps them from the outputs and from progress
// events.
void UMoviePipeline::RenderFrame(int32 InFrame, int32 InOutputIndex, bool bDiscard) {
  EvaluateSequenceAt(InFrame);
  FMoviePipelineFrameOutputState state;
  state.SourceFrameNumber = InFrame;
  state.CurrentShotSourceFrameNumber = InFrame;
  state.OutputFrameNumber = InOutputIndex;
  state.ShotOutputFrameNumber = InOutputIndex;
  state.ShotIndex = 0;
  state.TemporalSampleCount = TemporalSampleCount;
  state.TimeData.FrameDeltaTime = FrameRate.AsInterval();
  // Counted from the job's first output frame, not from the start of the sequence: at 24 frames a
  // second, index 48 gives 2 seconds wherever FirstFrame lies.
  state.TimeData.WorldSeconds = FrameRate.AsSeconds(FFrameTime(FFrameNumber(InOutputIndex)));

  // Must exist before the passes run, since AddPassFrame drops pixels when no frame is pending.
  PendingFrame = std::make_unique<FMoviePipelineMergerOutputFrame>();
  PendingFrame->FrameOutputState = state;
  PendingFrame->ExpectedRenderPasses = ExpectedPasses;

  FMoviePipelineRenderPassMetrics metrics;
  metrics.BackbufferSize = Resolution;
  metrics.ViewInfo = CurrentViewInfo;
  // The view takes the shape of the output, whatever the camera asked for; 1920x1080 gives about
  // 1.78. The casts matter, as integer division would give 1, and SetupJob has made sure that the
  // height is not zero.
  metrics.ViewInfo.AspectRatio = static_cast<float>(Resolution.X) / static_cast<float>(Resolution.Y);
  metrics.SpatialSampleCount = SpatialSampleCount;
  metrics.TemporalSampleCount = TemporalSampleCount;
  metrics.bDiscardResult = bDiscard;
  // The seed depends on the frame number alone, so rendering a frame again repeats its seed.
  // Unsigned arithmetic lets negative or large frame numbers wrap in a defined way, and as the
  // multiplier is odd, no two frame numbers share a seed.
  metrics.FrameSeed = static_cast<uint32>(InFrame) * 2654435761u;
  // Counts up again for each pass: with 4 spatial and 2 temporal samples, t = 1 and s = 2 gives 1
  // * 4 + 2 + 1, so 7 of 8 are done.
  SamplesDoneThisFrame = 0;
  for (UMoviePipelineRenderPass* pass : Alive(RenderPasses)) {
    // The error flag is tested before each sample, so an error reported from inside one stops both
    // loops and keeps the remaining passes from starting.
    for (int32 t = 0; t < TemporalSampleCount && !bFatalError; ++t) {
      for (int32 s = 0; s < SpatialSampleCount && !bFatalError; ++s) {
        metrics.TemporalSampleIndex = t;
        metrics.SpatialSampleIndex = s;
        metrics.OutputState = state;
        metrics.OutputState.TemporalSampleIndex = t;
        pass->RenderSample_GameThread(metrics);
        // The last pass's count is the frame's: its samples are the last ones.
        SamplesDoneThisFrame = t * SpatialSampleCount + s + 1;
        if (!bDiscard) FLongTickDelegates::OnProgress.Broadcast();
      }
    }
  }
  SamplesDoneThisFrame = SpatialSampleCount * TemporalSampleCount;
  // The outputs get a plain pointer that is valid only during this call, because PendingFrame is
  // released straight after. An output that writes later needs pixels of its own by then.
  if (!bDiscard && !bFatalError && !PendingFrame->ImageOutputData.empty())
    for (UMoviePipelineOutputBase* output : Alive(Outputs)) output->OnReceiveImageData(PendingFrame.get());
  PendingFrame.reset();
}

// Takes pixels only while RenderFrame has a frame open. A second delivery for the same pass
// replaces the first, so each pass has at most one entry, and entries stand in the order of their
// first delivery.
void UMoviePipeline::AddPassFrame(const FMoviePipelinePassIdentifier& InPass, std::unique_ptr<FImagePixelData> InData) {
  if (!PendingFrame || !InData) return;
  for (auto& [id, data] : PendingFrame->ImageOutputData) {
    if (id == InPass) {
      data = std::move(InData);
      return;
    }
  }
  PendingFrame->ImageOutputData.emplace_back(InPass, std::move(InData));
}

// The running number records the order of registration, which is otherwise lost because futures
// are removed as they complete.
void UMoviePipeline::AddOutputFuture(std::future<bool>&& OutputFuture, const FMoviePipelineOutputFutureData& InData) {
  OutputFutures.push_back({std::move(OutputFuture), InData, NumRegisteredOutputs++});
}

// Works in three stages: tell the outputs to begin, let them finalise, collect their futures.
// Without bBlock it returns whenever something is not ready, and the flag, the state and the
// shrinking list keep later ticks from repeating finished work.
void UMoviePipeline::TickFinalize(bool bBlock) {
  if (bFinishBroadcast) return;
  if (!bOutputsFinalizeBegun) {
    bOutputsFinalizeBegun = true;
    for (UMoviePipelineOutputBase* output : Alive(Outputs)) {
      for (UMoviePipelineExecutorShot* shot : GetActiveShotList()) output->OnShotFinished(shot, true);
      output->BeginFinalize();
    }
  }
  // While ticking, one busy output puts this stage off for all of them until the next tick. Once
  // the state is Export, later ticks go straight to the futures.
  if (PipelineState != EMovieRenderPipelineState::Export) {
    // Blocking (shutting down), an output that never says it is done must not hold the exit.
    if (!bBlock)
      for (UMoviePipelineOutputBase* output : Alive(Outputs))
        if (!output->HasFinishedProcessing()) return;
    PipelineState = EMovieRenderPipelineState::Export;
    // Finalising may complete files (a movie closing) or register more.
    for (UMoviePipelineOutputBase* output : Alive(Outputs)) output->Finalize();
  }
  for (auto it = OutputFutures.begin(); it != OutputFutures.end();) {
    // A wait of zero seconds only polls, so a slow write does not hold up the engine frame. The
    // validity test comes first because waiting on a future without shared state is undefined.
    if (it->Future.valid() && !bBlock && it->Future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    if (it->Future.valid()) CollectOutput(*it);
    // Reading a future uses it up, so the entry has to go. The iterator that erase returns is
    // already the next entry, which is why this path does not advance it.
    it = OutputFutures.erase(it);
  }
  if (OutputFutures.empty()) FinishPipeline();
}

// Files one result: a written file joins CompletedOutputs under its registration number, a failed
// one is logged and fails the job.
void UMoviePipeline::CollectOutput(FOutputFuture& Output) {
  bool bWritten = false;
  try {
    bWritten = Output.Future.get();
  } catch (const std::future_error&) {
    bWritten = false;  // an output dropped its promise
  }
  if (bWritten) {
    CompletedOutputs.emplace_back(Output.Order, Output.Data);
    return;
  }
  KELVO_LOG(LogMovieRenderPipeline, Error, "Failed to write output file '%s'", Output.Data.FilePath.c_str());
  // Only the flag is set, so the remaining futures are still collected and a failed job still
  // reports the files that were written.
  bFatalError = true;
}

// Undoes the setup in reverse, passes before settings, so that a setting applied on top of another
// is taken off first. Objects already gone are skipped, and with both lists cleared a second call
// does nothing.
void UMoviePipeline::TeardownSettings() {
  const std::vector<UMoviePipelineRenderPass*> passes = Alive(RenderPasses);
  for (auto it = passes.rbegin(); it != passes.rend(); ++it) (*it)->Teardown();
  RenderPasses.clear();
  const std::vector<UMoviePipelineSetting*> settings = Alive(SetUpSettings);
  for (auto it = settings.rbegin(); it != settings.rend(); ++it) (*it)->TeardownForPipeline(this);
  SetUpSettings.clear();
}

FMoviePipelineOutputData UMoviePipeline::BuildOutputData() const {
  FMoviePipelineOutputData data;
  data.Pipeline = const_cast<UMoviePipeline*>(this);
  data.Job = CurrentJob.Get();
  data.bInterrupted = WasInterrupted();
  // WasInterrupted is false once there is an error, so a result is exactly one of three: success,
  // interruption or failure.
  data.bSuccess = !bFatalError && !data.bInterrupted;
  for (const UMoviePipelineExecutorShot* shot : GetActiveShotList()) {
    FMoviePipelineShotOutputData shotData;
    shotData.Shot = shot;
    data.ShotData.push_back(std::move(shotData));
  }
  // A copy is sorted, as this method is const. Files registered as 0, 1, 2 that completed as 2, 0,
  // 1 are listed as 0, 1, 2 again.
  std::vector<std::pair<std::size_t, FMoviePipelineOutputFutureData>> files = CompletedOutputs;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : files) {
    // A named reference, not a structured binding: lambdas below capture it.
    const FMoviePipelineOutputFutureData& file = entry.second;
    auto shotIt = std::find_if(data.ShotData.begin(), data.ShotData.end(),
                               [&](const FMoviePipelineShotOutputData& s) { return s.Shot.Get() == file.Shot; });
    // A file whose shot is not in the list goes to the first entry, which is made if need be, so
    // no written file is missing from the report. The iterator is fetched anew because adding an
    // entry invalidates the old one.
    if (shotIt == data.ShotData.end()) {
      if (data.ShotData.empty()) data.ShotData.emplace_back();
      shotIt = data.ShotData.begin();
    }
    auto passIt = std::find_if(shotIt->RenderPassData.begin(), shotIt->RenderPassData.end(),
                               [&](const auto& p) { return p.first == file.PassIdentifier; });
    if (passIt == shotIt->RenderPassData.end()) {
      shotIt->RenderPassData.emplace_back(file.PassIdentifier, FMoviePipelineRenderPassOutputData{});
      passIt = std::prev(shotIt->RenderPassData.end());
    }
    passIt->second.FilePaths.push_back(file.FilePath);
  }
  return data;
}

void UMoviePipeline::FinishPipeline() {
  if (bFinishBroadcast) return;
  // Set before anything else, so a listener that calls Shutdown from the events below returns at
  // once instead of finishing twice. Teardown and the Finished state also come before the events,
  // so listeners see the settings already undone.
  bFinishBroadcast = true;
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  TeardownSettings();
  PipelineState = EMovieRenderPipelineState::Finished;
  const FMoviePipelineOutputData data = BuildOutputData();
  const char* How = data.bSuccess       ? "finished successfully"
                    : data.bInterrupted ? "was interrupted"
                                        : "finished with errors";
  KELVO_LOG(LogMovieRenderPipeline, Log, "Pipeline %s %s with %zu file(s)", GetName().c_str(), How,
            data.GetOutputFiles().size());
  OnMoviePipelineWorkFinishedDelegateNative.Broadcast(data);
  OnMoviePipelineWorkFinishedDelegate.Broadcast(data);
}

// Collects what a file name can draw on. Without an output state, the frame numbers and the shot
// keep their defaults. Relative numbers are forced only for a frame whose time dilation is not 1:
// "{frame_number}" at dilation 0.5 is switched, while "{frame_number_rel}" is relative already and
// is left as it is.
FMoviePipelineFilenameResolveParams UMoviePipeline::MakeFilenameResolveParams(
    const FString& InFormatString, const TMap<FString, FString>& InFormatOverrides,
    const FMoviePipelineFrameOutputState* InOutputState, int32 InFrameNumberOffset) const {
  FMoviePipelineFilenameResolveParams params;
  if (InOutputState) {
    params.FrameNumber = InOutputState->SourceFrameNumber;
    params.FrameNumberShot = InOutputState->CurrentShotSourceFrameNumber;
    params.FrameNumberRel = InOutputState->OutputFrameNumber;
    params.FrameNumberShotRel = InOutputState->ShotOutputFrameNumber;
    params.FileMetadata = InOutputState->FileMetadata;
    const std::vector<UMoviePipelineExecutorShot*> shots = GetActiveShotList();
    // The list holds only shots that are still alive, so the index is checked against its present
    // size.
    if (InOutputState->ShotIndex >= 0 && InOutputState->ShotIndex < static_cast<int32>(shots.size()))
      params.ShotOverride = shots[static_cast<std::size_t>(InOutputState->ShotIndex)];
  }
  const UMoviePipelineMasterConfig* config = GetPipelineMasterConfig();
  const UMoviePipelineOutputSetting* output = config ? config->GetOutputSettings() : nullptr;
  params.ZeroPadFrameNumberCount = output ? output->ZeroPadFrameNumbers : 0;
  // A slowed or sped-up frame has no frame number of its own in the sequence.
  params.bForceRelativeFrameNumbers = InOutputState &&
                                      kelvo::str::FindIgnoreCase(InFormatString, "{frame") != std::string_view::npos &&
                                      std::abs(InOutputState->TimeData.TimeDilation - 1.0) > 1e-8 &&
                                      kelvo::str::FindIgnoreCase(InFormatString, "_rel}") == std::string_view::npos;
  params.FileNameFormatOverrides = InFormatOverrides;
  params.InitializationTime = InitializationTime;
  params.Job = CurrentJob.Get();
  params.AdditionalFrameNumberOffset = InFrameNumberOffset;
  return params;
}

void UMoviePipeline::ResolveFilenameFormatArguments(const FString& InFormatString,
                                                    const TMap<FString, FString>& InFormatOverrides,
                                                    FString& OutFinalPath, FMoviePipelineFormatArgs& OutFinalFormatArgs,
                                                    const FMoviePipelineFrameOutputState* InOutputState,
                                                    int32 InFrameNumberOffset) const {
  // The full qualification is needed to reach the free function, since this member of the same
  // name would hide it.
  kelvo::movie_pipeline::ResolveFilenameFormatArguments(
      InFormatString, MakeFilenameResolveParams(InFormatString, InFormatOverrides, InOutputState, InFrameNumberOffset),
      OutFinalPath, OutFinalFormatArgs);
}
