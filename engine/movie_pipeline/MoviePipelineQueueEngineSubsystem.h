#pragma once
// The engine's render queue and the executor rendering it. Reach it with
// GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>().

#include <memory>

#include "engine/delegates/Delegates.h"
#include "engine/framework/Subsystem.h"

class UMoviePipelineExecutorBase;
class UMoviePipelineQueue;
struct FMoviePipelineRenderers;

class UMoviePipelineQueueEngineSubsystem : public UEngineSubsystem {
  KELVO_CLASS(UMoviePipelineQueueEngineSubsystem, UEngineSubsystem)

 public:
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // The queue that renders; made with the subsystem, never null while it lives.
  UMoviePipelineQueue* GetQueue() const;

  // Renders the subsystem's queue with `InExecutor`, which stays the active
  // executor until it reports finished. Refused (false, logged) while another
  // render runs or with a null executor.
  bool RenderQueueWithExecutorInstance(UMoviePipelineExecutorBase* InExecutor);
  // The same with a new executor of `InExecutorType`, made inside the subsystem.
  UMoviePipelineExecutorBase* RenderQueueWithExecutor(UClass* InExecutorType);

  UMoviePipelineExecutorBase* GetActiveExecutor() const;
  // The renderers every job's passes share; made on first use.
  std::shared_ptr<const FMoviePipelineRenderers> GetRenderers();
  bool IsRendering() const;

  // After the active executor finished: executor, success.
  TMulticastDelegate<UMoviePipelineExecutorBase*, bool> OnRenderFinished;

 private:
  void OnExecutorFinished(UMoviePipelineExecutorBase* InExecutor, bool bSuccess);

  TWeakObjectPtr<UMoviePipelineQueue> CurrentQueue;
  // Executors live inside the subsystem until it ends, so that their state
  // can still be read after they finished.
  TWeakObjectPtr<UMoviePipelineExecutorBase> ActiveExecutor;
  std::shared_ptr<const FMoviePipelineRenderers> Renderers;
};
