/*
 * Keeps one still job, one movie job and a batch list, along with render counts. Batch jobs are
 * addressed by index, and InRange guards each indexed access.
 */
#include "session/jobs/KelvoRenderJobBook.h"

namespace {

bool InRange(std::int32_t Index, const std::vector<FRenderJob>& Jobs) {
  // The sign is tested first because -1 cast to size_t would become a huge number.
  return Index >= 0 && static_cast<std::size_t>(Index) < Jobs.size();
}

}  // namespace

FKelvoRenderJobBook::FKelvoRenderJobBook() { MovieJob.Type = ERenderJobTypeEnum::RT_MOVIE; }

// The reference lasts only until the batch next grows or shrinks.
FRenderJob& FKelvoRenderJobBook::AddBatchJob() { return Batch.emplace_back(); }

bool FKelvoRenderJobBook::RemoveBatchJob(std::int32_t Index) {
  if (!InRange(Index, Batch)) return false;
  Batch.erase(Batch.begin() + Index);
  Batch.shrink_to_fit();
  return true;
}

// A valid index wins over the type; with index -1, an RT_MOVIE replacement selects MovieJob.
FRenderJob* FKelvoRenderJobBook::FindReplaced(std::int32_t Index, const FRenderJob& Replacement) {
  if (InRange(Index, Batch)) return &Batch[static_cast<std::size_t>(Index)];
  if (Replacement.Type == ERenderJobTypeEnum::RT_STILL) return &StillJob;
  if (Replacement.Type == ERenderJobTypeEnum::RT_MOVIE) return &MovieJob;
  return nullptr;
}

bool FKelvoRenderJobBook::DuplicateBatchJob(std::int32_t Index) {
  if (!InRange(Index, Batch)) return false;
  FRenderJob Copy = Batch[static_cast<std::size_t>(Index)];
  Copy.bExpanded = false;
  Batch.push_back(std::move(Copy));
  return true;
}

void FKelvoRenderJobBook::CountRender(bool bStill) {
  ++(bStill ? Counts.StillRenders : Counts.AnimationRenders);
  ++Counts.MonthlyTotalRenders;
}

void FKelvoRenderJobBook::ResetUserJobs() {
  StillJob = FRenderJob();
  MovieJob = FRenderJob();
  MovieJob.Type = ERenderJobTypeEnum::RT_MOVIE;
  // Counts is left as it is.
  Batch.clear();
}
