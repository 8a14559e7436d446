/*
 * Keeps a render's jobs as an ordered list of weak pointers. New jobs get the queue as their
 * outer, and removal marks as garbage only those still inside it. Copies go through DuplicateJob
 * and AllocateNewJob, so appending happens in one place.
 */
#include "engine/movie_pipeline/MoviePipelineQueue.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineQueue, "MoviePipelineQueue", "/Script/MovieRenderPipelineCore")

UMoviePipelineExecutorJob* UMoviePipelineQueue::AllocateNewJob(UClass* InJobType) {
  if (!InJobType) InJobType = UMoviePipelineExecutorJob::StaticClass();
  UMoviePipelineExecutorJob* job = NewObject<UMoviePipelineExecutorJob>(this, InJobType);
  if (!job) return nullptr;
  Jobs.emplace_back(job);
  ++QueueSerialNumber;
  return job;
}

void UMoviePipelineQueue::DeleteJob(UMoviePipelineExecutorJob* InJob) {
  const auto before = Jobs.size();
  std::erase_if(Jobs, [&](const TWeakObjectPtr<UMoviePipelineExecutorJob>& j) { return j.Get() == InJob; });
  // An unlisted job changes nothing, so the serial number stays put too.
  if (Jobs.size() == before) return;
  if (InJob->IsIn(this)) InJob->MarkAsGarbage();
  ++QueueSerialNumber;
}

void UMoviePipelineQueue::DeleteAllJobs() {
  // GetJobs has already dropped freed entries, so each pointer here can be dereferenced.
  for (UMoviePipelineExecutorJob* job : GetJobs())
    if (job->IsIn(this)) job->MarkAsGarbage();
  Jobs.clear();
  ++QueueSerialNumber;
}

UMoviePipelineExecutorJob* UMoviePipelineQueue::DuplicateJob(const UMoviePipelineExecutorJob* InJob) {
  if (!IsValid(InJob)) return nullptr;
  UMoviePipelineExecutorJob* copy = AllocateNewJob(InJob->GetClass());
  if (copy) copy->CopyPropertiesFrom(*InJob);
  return copy;
}

void UMoviePipelineQueue::CopyFrom(const UMoviePipelineQueue* InQueue) {
  // Copying a queue onto itself must stop here, since DeleteAllJobs would empty the source first.
  if (!IsValid(InQueue) || InQueue == this) return;
  DeleteAllJobs();
  for (const UMoviePipelineExecutorJob* job : InQueue->GetJobs()) DuplicateJob(job);
  // The serial number counts steps, not calls: copying two live jobs adds 4, one for the clearing,
  // two for the appends and one here.
  ++QueueSerialNumber;
}

std::vector<UMoviePipelineExecutorJob*> UMoviePipelineQueue::GetJobs() const {
  std::vector<UMoviePipelineExecutorJob*> out;
  out.reserve(Jobs.size());
  for (const TWeakObjectPtr<UMoviePipelineExecutorJob>& job : Jobs)
    if (UMoviePipelineExecutorJob* alive = job.Get()) out.push_back(alive);
  return out;
}

UMoviePipelineExecutorJob* UMoviePipelineQueue::GetJobAt(int32 Index) const noexcept {
  // The range is checked while the index is signed; cast first, -1 would become a huge position.
  if (Index < 0 || Index >= NumJobs()) return nullptr;
  return Jobs[static_cast<std::size_t>(Index)].Get();
}
