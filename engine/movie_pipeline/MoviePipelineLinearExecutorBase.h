#pragma once
// UMoviePipelineLinearExecutorBase: renders the jobs of a queue one after the
// other. A subclass starts each job (StartJob) and, when the job's pipeline is
// done, reports it through OnIndividualPipelineFinished; the base moves on to
// the next job and, after the last, finishes.
//
//   Execute(queue) -> StartPipelineByIndex(0) -> StartJob(job 0) ...
//   OnIndividualPipelineFinished -> StartPipelineByIndex(1) ... -> OnExecutorFinished

#include <vector>

#include "engine/core/DateTime.h"
#include "engine/movie_pipeline/MoviePipelineExecutorBase.h"

class UMoviePipelineExecutorJob;

class UMoviePipelineLinearExecutorBase : public UMoviePipelineExecutorBase {
  KELVO_CLASS(UMoviePipelineLinearExecutorBase, UMoviePipelineExecutorBase)

 public:
  // A null queue or one without jobs is an executor error, and the executor
  // finishes at once; so is a job without a configuration. Otherwise the
  // queue is kept and job 0 starts.
  void Execute(UMoviePipelineQueue* InPipelineQueue) override;
  bool IsRendering() const override { return bIsRendering; }
  // Reports the error "Executor canceling current job." and asks the active
  // pipeline, if any, to shut down with an error.
  void CancelCurrentJob() override;
  // Marks every job not yet started as consumed, then cancels the current one.
  void CancelAllJobs() override;

  // The job at the index, or, past the last job (or after CancelAllJobs), the
  // end of the render. Called again while a job is being started (a job that
  // ends at once), it only moves the index on: the outer call starts the next
  // job, so a long run of skipped or failing jobs does not nest.
  void StartPipelineByIndex(int32 InPipelineIndex);
  // The current job's pipeline is done (null when the job was skipped without one).
  virtual void OnIndividualPipelineFinished(UMoviePipeline* FinishedPipeline);

  // "Movie Pipeline - [n/N] Jobs (p%)" for the current job.
  FString GetWindowTitle() const;
  UMoviePipelineQueue* GetQueue() const;
  UMoviePipelineExecutorJob* GetCurrentJob() const;
  int32 GetCurrentPipelineIndex() const noexcept { return CurrentPipelineIndex; }
  const FDateTime& GetInitializationTime() const noexcept { return InitializationTime; }

  TWeakObjectPtr<UMoviePipeline> ActiveMoviePipeline;

 protected:
  // Starts one job; the subclass must end with OnIndividualPipelineFinished.
  virtual void StartJob(UMoviePipelineExecutorJob* InJob) = 0;
  void OnExecutorFinishedImpl() override;

  TWeakObjectPtr<UMoviePipelineQueue> Queue;
  int32 CurrentPipelineIndex = 0;
  bool bIsRendering = false;
  FDateTime InitializationTime;

 private:
  bool bCancelAll = false;
  bool bFinished = false;
  bool bStartingJob = false;
  bool bNextJobAsked = false;
};
