#pragma once
// An ordered list of executor jobs, owned by the queue. Every change bumps the
// queue's serial number, so that a holder can tell whether a copy took place.

#include <vector>

#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"

class UMoviePipelineQueue : public UObject {
  KELVO_CLASS(UMoviePipelineQueue, UObject)

 public:
  // A new job of `InJobType` (a UMoviePipelineExecutorJob; null means the base
  // class) appended to the queue; null for another class.
  UMoviePipelineExecutorJob* AllocateNewJob(UClass* InJobType);
  void DeleteJob(UMoviePipelineExecutorJob* InJob);
  void DeleteAllJobs();
  // A copy of `InJob` (of its class) appended to the queue.
  UMoviePipelineExecutorJob* DuplicateJob(const UMoviePipelineExecutorJob* InJob);
  // Empties this queue and appends a copy of every job of `InQueue`; null does nothing.
  void CopyFrom(const UMoviePipelineQueue* InQueue);

  std::vector<UMoviePipelineExecutorJob*> GetJobs() const;
  // The length of the list and one job of it, without copying the list (a
  // running executor asks every frame). A job freed outside the queue keeps
  // its place and reads null.
  int32 NumJobs() const noexcept { return static_cast<int32>(Jobs.size()); }
  UMoviePipelineExecutorJob* GetJobAt(int32 Index) const noexcept;
  int32 GetQueueSerialNumber() const noexcept { return QueueSerialNumber; }

 private:
  std::vector<TWeakObjectPtr<UMoviePipelineExecutorJob>> Jobs;
  int32 QueueSerialNumber = 0;
};
