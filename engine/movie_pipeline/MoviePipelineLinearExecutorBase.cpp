/*
 * Runs a queue's jobs strictly one at a time. Execute rejects unusable queues, then
 * StartPipelineByIndex claims a job and passes it to the subclass's StartJob;
 * OnIndividualPipelineFinished advances the index and re-enters StartPipelineByIndex until the
 * index leaves the queue or a cancel is seen. The queue and active pipeline are held weakly, so
 * they are looked up again at each use.
 */
#include "engine/movie_pipeline/MoviePipelineLinearExecutorBase.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineLinearExecutorBase, "MoviePipelineLinearExecutorBase",
                      "/Script/MovieRenderPipelineCore")

void UMoviePipelineLinearExecutorBase::Execute(UMoviePipelineQueue* InPipelineQueue) {
  if (!IsValid(InPipelineQueue)) {
    OnExecutorErrored(nullptr, true, "Executor asked to execute a null queue, not supported!");
    OnExecutorFinished();
    return;
  }
  const std::vector<UMoviePipelineExecutorJob*> jobs = InPipelineQueue->GetJobs();
  if (jobs.empty()) {
    OnExecutorErrored(nullptr, true, "Executor asked to execute empty list of jobs. This was probably not intended!");
    OnExecutorFinished();
    return;
  }
  // One job without a configuration rejects the whole queue before any job is started or marked
  // consumed.
  const bool bNullConfig = std::any_of(jobs.begin(), jobs.end(),
                                       [](const UMoviePipelineExecutorJob* job) { return !job->GetConfiguration(); });
  if (bNullConfig) {
    OnExecutorErrored(nullptr, true,
                      "Found null config in list of configs to render with. Does your config have the wrong outer?");
    OnExecutorFinished();
    return;
  }
  Queue = InPipelineQueue;
  InitializationTime = FDateTime::Now();
  // Both flags must be cleared before the first start: if every job is disabled, the render ends
  // inside this call, and a bFinished left from an earlier run would swallow that report.
  bCancelAll = false;
  bFinished = false;
  StartPipelineByIndex(0);
}

UMoviePipelineQueue* UMoviePipelineLinearExecutorBase::GetQueue() const { return Queue.Get(); }

UMoviePipelineExecutorJob* UMoviePipelineLinearExecutorBase::GetCurrentJob() const {
  const UMoviePipelineQueue* queue = Queue.Get();
  return queue ? queue->GetJobAt(CurrentPipelineIndex) : nullptr;
}

void UMoviePipelineLinearExecutorBase::StartPipelineByIndex(int32 InPipelineIndex) {
  CurrentPipelineIndex = InPipelineIndex;
  // Reached when a job ends while the loop below is still starting it. If job 0 is disabled, the
  // nested call sets the index to 1 and returns, and the loop then takes job 1 at the same stack
  // depth.
  if (bStartingJob) {
    bNextJobAsked = true;
    return;
  }
  bStartingJob = true;
  do {
    bNextJobAsked = false;
    const UMoviePipelineQueue* queue = Queue.Get();
    const int32 numJobs = queue ? queue->NumJobs() : 0;
    if (bCancelAll || CurrentPipelineIndex < 0 || CurrentPipelineIndex >= numJobs) {
      // Cleared before reporting, so a finish handler that calls Execute again can start jobs
      // instead of only setting bNextJobAsked.
      bStartingJob = false;
      OnExecutorFinished();
      return;
    }
    UMoviePipelineExecutorJob* job = GetCurrentJob();
    if (!job || job->IsConsumed() || !job->bEnabled) {
      OnIndividualPipelineFinished(nullptr);
    } else {
      // Marked before the start, so running the same queue again skips this job even if it failed.
      job->SetConsumed(true);
      StartJob(job);
    }
  } while (bNextJobAsked);
  bStartingJob = false;
}

void UMoviePipelineLinearExecutorBase::OnIndividualPipelineFinished(UMoviePipeline* FinishedPipeline) {
  if (FinishedPipeline && FinishedPipeline->HasFatalError()) bAnyJobHadFatalError = true;
  if (ActiveMoviePipeline.Get() == FinishedPipeline) ActiveMoviePipeline.Reset();
  StartPipelineByIndex(CurrentPipelineIndex + 1);
}

void UMoviePipelineLinearExecutorBase::CancelCurrentJob() {
  OnExecutorErrored(ActiveMoviePipeline.Get(), true, "Executor canceling current job.");
  if (UMoviePipeline* pipeline = ActiveMoviePipeline.Get()) pipeline->RequestShutdown(true);
}

void UMoviePipelineLinearExecutorBase::CancelAllJobs() {
  // Set first, so that when the cancelled pipeline reports back, StartPipelineByIndex ends the
  // render rather than moving on.
  bCancelAll = true;
  if (const UMoviePipelineQueue* queue = Queue.Get())
    for (UMoviePipelineExecutorJob* job : queue->GetJobs()) job->SetConsumed(true);
  if (ActiveMoviePipeline.Get()) CancelCurrentJob();
}

void UMoviePipelineLinearExecutorBase::OnExecutorFinishedImpl() {
  // A render reports its end once, however it got there.
  if (bFinished) return;
  // Set before Super broadcasts, so a handler that leads back here returns early.
  bFinished = true;
  bIsRendering = false;
  Super::OnExecutorFinishedImpl();
}

FString UMoviePipelineLinearExecutorBase::GetWindowTitle() const {
  const UMoviePipelineQueue* queue = Queue.Get();
  const int32 numJobs = queue ? queue->NumJobs() : 0;
  const UMoviePipeline* pipeline = ActiveMoviePipeline.Get();
  const int32 percent = pipeline ? static_cast<int32>(pipeline->GetCompletionPercentage() * 100.0f) : 0;
  // After the last of 3 jobs the index is 3; the cap shows [3/3] rather than [4/3].
  return kelvo::str::Printf("Movie Pipeline - [%d/%d] Jobs (%d%%)", std::min(CurrentPipelineIndex + 1, numJobs),
                            numJobs, percent);
}
