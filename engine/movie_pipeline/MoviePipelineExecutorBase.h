#pragma once
// UMoviePipelineExecutorBase: renders a queue, one way or another, and says
// when it is done. Errors are reported as they happen; a fatal one makes the
// whole render count as failed.

#include "engine/delegates/Delegates.h"
#include "engine/object/WeakObjectPtr.h"

class UMoviePipeline;
class UMoviePipelineQueue;

class UMoviePipelineExecutorBase : public UObject {
  KELVO_CLASS(UMoviePipelineExecutorBase, UObject)

 public:
  virtual void Execute(UMoviePipelineQueue* InPipelineQueue) { (void)InPipelineQueue; }
  virtual bool IsRendering() const { return false; }
  virtual void CancelCurrentJob() {}
  virtual void CancelAllJobs() {}

  // Reports the end of the render: runs OnExecutorFinishedImpl.
  void OnExecutorFinished() { OnExecutorFinishedImpl(); }
  void OnExecutorErrored(UMoviePipeline* ErroredPipeline, bool bFatal, const FString& ErrorReason) {
    OnExecutorErroredImpl(ErroredPipeline, bFatal, ErrorReason);
  }

  // Executor, success.
  TDynamicMulticastDelegate<UMoviePipelineExecutorBase*, bool> OnExecutorFinishedDelegate;
  // Executor, pipeline (may be null), fatal, reason.
  TDynamicMulticastDelegate<UMoviePipelineExecutorBase*, UMoviePipeline*, bool, FString> OnExecutorErroredDelegate;

  bool HasAnyJobHadFatalError() const noexcept { return bAnyJobHadFatalError; }

 protected:
  // Broadcasts OnExecutorFinishedDelegate with success = no fatal error so far.
  virtual void OnExecutorFinishedImpl();
  // Logs the error, remembers a fatal one and broadcasts OnExecutorErroredDelegate.
  virtual void OnExecutorErroredImpl(UMoviePipeline* ErroredPipeline, bool bFatal, const FString& ErrorReason);

  bool bAnyJobHadFatalError = false;
};
