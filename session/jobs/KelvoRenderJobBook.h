#pragma once
// FKelvoRenderJobBook: the hub's render jobs and what became of them: the
// interactive still and movie jobs, the user's batch list, the settings
// file's jobs, the usage counters and the level sequences of the render that
// runs. The hub owns one; it tells the content of changes, the book does not.

#include <cstdint>
#include <vector>

#include "session/RenderJob.h"

class ULevelSequence;

// The account's usage counters ("Analytics" of the profile).
struct FKelvoRenderCounts {
  std::int32_t StillRenders = 0;
  std::int32_t AnimationRenders = 0;
  std::int32_t MonthlyTotalRenders = 0;
};

class FKelvoRenderJobBook {
 public:
  // The interactive jobs start as a still and a movie.
  FKelvoRenderJobBook();

  FRenderJob& GetStillJob() { return StillJob; }
  FRenderJob& GetMovieJob() { return MovieJob; }
  std::vector<FRenderJob>& GetBatch() { return Batch; }
  const std::vector<FRenderJob>& GetBatch() const { return Batch; }
  std::vector<FRenderJob>& GetSettingsFileJobs() { return SettingsFileJobs; }
  FKelvoRenderCounts& GetCounts() { return Counts; }

  // A default still at the end of the batch list.
  FRenderJob& AddBatchJob();
  // False for an index outside the batch list.
  bool RemoveBatchJob(std::int32_t Index);
  // The job a replacement at Index lands on: that batch job for a batch
  // index, else the still or movie job of Replacement's type; null for none.
  FRenderJob* FindReplaced(std::int32_t Index, const FRenderJob& Replacement);
  // A copy of the batch job, closed, at the end of the list; false for an
  // index outside it.
  bool DuplicateBatchJob(std::int32_t Index);

  // A render was started: a still or a movie.
  void CountRender(bool bStill);
  // A high-resolution screenshot counts as a still render.
  void CountScreenshot() { CountRender(true); }

  const std::vector<ULevelSequence*>& GetSequences() const { return Sequences; }
  void AddSequence(ULevelSequence* Sequence) { Sequences.push_back(Sequence); }
  void ClearSequences() { Sequences.clear(); }

  // Sign-out: fresh interactive jobs and no batch list. The settings file's
  // jobs and the counters stay until a file or a profile replaces them.
  void ResetUserJobs();

 private:
  FRenderJob StillJob;
  FRenderJob MovieJob;
  std::vector<FRenderJob> Batch;
  std::vector<FRenderJob> SettingsFileJobs;
  FKelvoRenderCounts Counts;
  std::vector<ULevelSequence*> Sequences;
};
