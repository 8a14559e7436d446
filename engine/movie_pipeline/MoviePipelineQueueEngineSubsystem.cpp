/*
 * Holds the engine's render queue and lets one executor at a time work through it. Starting a
 * render records the executor, turns full-speed ticks on, subscribes to its finish delegate and
 * then executes it. The finish handler undoes those steps before it tells the listeners.
 * ActiveExecutor doubles as the "rendering" flag, so setting and clearing it goes together with
 * adding and removing the full-speed ticks.
 */
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"

#include "engine/core/Log.h"
#include "engine/framework/FullSpeedTicks.h"
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineQueueEngineSubsystem, "MoviePipelineQueueEngineSubsystem",
                      "/Script/MovieRenderPipelineCore")

void UMoviePipelineQueueEngineSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  CurrentQueue = NewObject<UMoviePipelineQueue>(this, FName("EditorMoviePipelineQueue"));
}

void UMoviePipelineQueueEngineSubsystem::Deinitialize() {
  // A render still running at this point never reaches OnExecutorFinished, so its subscription and
  // its full-speed ticks are undone here.
  if (UMoviePipelineExecutorBase* executor = ActiveExecutor.Get()) {
    executor->OnExecutorFinishedDelegate.RemoveAll(this);
    FFullSpeedTicks::Remove();
  }
  ActiveExecutor.Reset();
  Renderers.reset();
  Super::Deinitialize();
}

UMoviePipelineQueue* UMoviePipelineQueueEngineSubsystem::GetQueue() const { return CurrentQueue.Get(); }

UMoviePipelineExecutorBase* UMoviePipelineQueueEngineSubsystem::GetActiveExecutor() const {
  return ActiveExecutor.Get();
}

std::shared_ptr<const FMoviePipelineRenderers> UMoviePipelineQueueEngineSubsystem::GetRenderers() {
  // Later calls return the same instance, until Deinitialize drops this reference; callers that
  // still hold one keep the renderers alive.
  if (!Renderers) Renderers = std::make_shared<const FMoviePipelineRenderers>();
  return Renderers;
}

bool UMoviePipelineQueueEngineSubsystem::IsRendering() const { return ActiveExecutor.Get() != nullptr; }

bool UMoviePipelineQueueEngineSubsystem::RenderQueueWithExecutorInstance(UMoviePipelineExecutorBase* InExecutor) {
  if (!IsValid(InExecutor)) {
    KELVO_LOG(LogMovieRenderPipeline, Warning, "Asked to render the queue with a null executor");
    return false;
  }
  if (IsRendering()) {
    KELVO_LOG(LogMovieRenderPipeline, Warning, "Asked to render the queue while a render is already running");
    return false;
  }
  // Everything is in place before Execute, because an executor can finish inside that call, as it
  // does for an empty queue. OnExecutorFinished would otherwise find no active executor to match.
  ActiveExecutor = InExecutor;
  // The frames of a render follow one another as fast as they can, not the wall clock.
  FFullSpeedTicks::Add();
  InExecutor->OnExecutorFinishedDelegate.AddUObject(this, &UMoviePipelineQueueEngineSubsystem::OnExecutorFinished);
  InExecutor->Execute(GetQueue());
  return true;
}

UMoviePipelineExecutorBase* UMoviePipelineQueueEngineSubsystem::RenderQueueWithExecutor(UClass* InExecutorType) {
  if (!InExecutorType) return nullptr;
  UMoviePipelineExecutorBase* executor = NewObject<UMoviePipelineExecutorBase>(this, InExecutorType);
  // A refused render returns null even though an executor was made.
  if (!executor || !RenderQueueWithExecutorInstance(executor)) return nullptr;
  return executor;
}

void UMoviePipelineQueueEngineSubsystem::OnExecutorFinished(UMoviePipelineExecutorBase* InExecutor, bool bSuccess) {
  // Reports from an executor other than the active one are ignored.
  if (InExecutor != ActiveExecutor.Get()) return;
  InExecutor->OnExecutorFinishedDelegate.RemoveAll(this);
  // Cleared before the broadcast, so a listener sees IsRendering() as false and may start the next
  // render from its handler.
  ActiveExecutor.Reset();
  FFullSpeedTicks::Remove();
  OnRenderFinished.Broadcast(InExecutor, bSuccess);
}
