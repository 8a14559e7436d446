/*
 * Shows the progress of the running render as a few lines of text. UpdateProgress finds the active
 * pipeline through the engine's queue subsystem and has RenderProgressText compose the lines from
 * its counters. It runs once on construction, then at the start of each frame and on each
 * long-tick progress report. Both bindings are held by handle and removed on destruction.
 */
#include "content/render/RenderPreview.h"

#include <cmath>

#include "engine/framework/CoreDelegates.h"
#include "engine/framework/LongTickDelegates.h"
#include "engine/framework/Engine.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineLinearExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"

KELVO_IMPLEMENT_CLASS(UWBP_RenderPreview, "RenderPreview_C", "/Game/UI/Render/RenderPreview")

namespace kelvo::content {

namespace {

FString Duration(double Seconds) {
  // Rounds up and treats negative time as 0, so 0.3 reads "1 s", 59.2 reads "1 min 00 s" and 125
  // reads "2 min 05 s".
  const int64 Whole = static_cast<int64>(std::ceil(std::max(0.0, Seconds)));
  if (Whole < 60) return kelvo::str::Printf("%lld s", static_cast<long long>(Whole));
  return kelvo::str::Printf("%lld min %02lld s", static_cast<long long>(Whole / 60),
                            static_cast<long long>(Whole % 60));
}

}  // namespace

FString RenderProgressText(const UMoviePipeline& Pipeline, const FString& JobName, int32 JobIndex, int32 JobCount,
                           const FDateTime& Now) {
  FString Text = "Rendering " + (JobName.empty() ? FString("a job") : "'" + JobName + "'");
  if (JobCount > 1) Text += kelvo::str::Printf(", job %d of %d", JobIndex + 1, JobCount);
  const int32 Frames = Pipeline.GetOutputFrameCount();
  const int32 Done = Pipeline.GetOutputFramesDone();
  // Before initialization, or with no frames known, the counters mean nothing yet, so the text
  // ends here.
  if (Pipeline.GetPipelineState() == EMovieRenderPipelineState::Uninitialized || Frames <= 0)
    return Text + "\nPreparing the scene";
  // Done counts finished frames, so the current one is Done + 1. The minimum stops it at the last:
  // with 10 of 10 done it reads "Frame 10 of 10", not 11.
  Text += kelvo::str::Printf("\nFrame %d of %d", std::min(Done + 1, Frames), Frames);
  const int32 Samples = Pipeline.GetSamplesPerFrame();
  const int32 SamplesDone = Pipeline.GetSamplesDoneThisFrame();
  // The sample line appears only partway through a frame; before the first sample and after the
  // last, the total per frame is shown instead.
  if (SamplesDone > 0 && SamplesDone < Samples)
    Text += kelvo::str::Printf("\nSample %d of %d", SamplesDone + 1, Samples);
  else
    Text += kelvo::str::Printf("\n%d samples a frame", Samples);
  if (Done >= Frames) return Text + "\nWriting the output";
  if (Done > 0) {
    const double Elapsed = (Now - Pipeline.GetInitializationTime()).GetTotalSeconds();
    // Extrapolates the average time per finished frame: 30 seconds for 3 of 12 frames is 10 each,
    // and 9 remain, so "About 1 min 30 s left". The time runs from initialization, so any set-up
    // since then counts in the average. The test for Done above also prevents a division by zero.
    Text += "\nAbout " + Duration(Elapsed / Done * (Frames - Done)) + " left";
  }
  return Text;
}

}  // namespace kelvo::content

UWBP_RenderPreview::~UWBP_RenderPreview() {
  // Repeats the removal in NativeDestruct for a widget that is destroyed without that call.
  FCoreDelegates::OnBeginFrame.Remove(FrameHandle);
  FLongTickDelegates::OnProgress.Remove(SampleHandle);
}

void UWBP_RenderPreview::BuildWidgetTree() {
  auto* Canvas = ConstructWidget<UCanvasPanel>("PreviewCanvas");
  SetRootWidget(Canvas);
  auto* Box = ConstructWidget<UVerticalBox>("PreviewBox");
  if (auto* Slot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Box))) {
    // Over the views, below their label.
    // Of a fixed size: a box that sized itself to its lines would lag a frame behind them.
    Slot->SetAnchors(FAnchors(0, 0));
    Slot->SetPosition(FVector2D(10, 90));
    Slot->SetSize(FVector2D(340, 96));
    Slot->SetAutoSize(false);
  }
  auto* Text = ConstructWidget<UTextBlock>("ProgressText");
  // Stands until UpdateProgress first finds a running pipeline.
  Text->SetText(FText::FromString("Rendering"));
  Box->AddChild(Text);
}

void UWBP_RenderPreview::BindWidgets() {
  Super::BindWidgets();
  // The name must match the one given to the text block in BuildWidgetTree.
  BindWidget(ProgressText, "ProgressText");
}

void UWBP_RenderPreview::NativeConstruct() {
  Super::NativeConstruct();
  // Fills in the text at once instead of waiting for the next frame.
  UpdateProgress();
  // The old handle is dropped first, so constructing the widget again does not leave two bindings.
  FCoreDelegates::OnBeginFrame.Remove(FrameHandle);
  FrameHandle = FCoreDelegates::OnBeginFrame.AddWeakLambda(this, [this] { UpdateProgress(); });
  // Within a frame of many samples, each sample moves it on.
  FLongTickDelegates::OnProgress.Remove(SampleHandle);
  SampleHandle = FLongTickDelegates::OnProgress.AddWeakLambda(this, [this] { UpdateProgress(); });
}

void UWBP_RenderPreview::NativeDestruct() {
  FCoreDelegates::OnBeginFrame.Remove(FrameHandle);
  FLongTickDelegates::OnProgress.Remove(SampleHandle);
  Super::NativeDestruct();
}

void UWBP_RenderPreview::UpdateProgress() {
  const UGameEngine* Engine = GEngine();
  const auto* Queue = Engine ? Engine->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>() : nullptr;
  const auto* Executor = Queue ? Cast<UMoviePipelineLinearExecutorBase>(Queue->GetActiveExecutor()) : nullptr;
  const UMoviePipeline* Pipeline = Executor ? Executor->ActiveMoviePipeline.Get() : nullptr;
  if (!Pipeline || !ProgressText) return;
  const UMoviePipelineQueue* Jobs = Executor->GetQueue();
  const UMoviePipelineExecutorJob* Job = Executor->GetCurrentJob();
  // Without a current job the name is empty and the text says "a job"; without a queue the count
  // is 1, which leaves out the "job n of m" part.
  ProgressText->SetText(FText::FromString(
      kelvo::content::RenderProgressText(*Pipeline, Job ? Job->JobName : FString(), Executor->GetCurrentPipelineIndex(),
                                         Jobs ? Jobs->NumJobs() : 1, FDateTime::Now())));
}
