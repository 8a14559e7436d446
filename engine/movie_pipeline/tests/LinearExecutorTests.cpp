/*
 * Checks how the linear executor walks a queue, using an executor whose jobs end before StartJob
 * returns. No world or renderer is involved: the test executor only records which jobs started,
 * how deep the calls nested and how often the whole run finished. The queue's handling of freed
 * jobs is checked directly first, and then through the same executor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineLinearExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"

namespace {

// Ends every job inside StartJob, as a job that fails at once does, and
// records how deeply StartJob calls nest.
class UAtOnceExecutor : public UMoviePipelineLinearExecutorBase {
  KELVO_CLASS(UAtOnceExecutor, UMoviePipelineLinearExecutorBase)
 public:
  std::vector<FString> Started;
  int32 Depth = 0;
  int32 MaxDepth = 0;
  int32 FinishedCount = 0;

 protected:
  void StartJob(UMoviePipelineExecutorJob* InJob) override {
    // Depth goes up on entry and down on exit, so it exceeds 1 only if a job starts while another
    // StartJob is still on the stack.
    MaxDepth = std::max(MaxDepth, ++Depth);
    Started.push_back(InJob->JobName);
    // Reports the job's end from within StartJob. An executor that started the next job straight
    // from this call would nest once per job, 5000 deep for the long lists.
    OnIndividualPipelineFinished(nullptr);
    --Depth;
  }
  void OnExecutorFinishedImpl() override {
    ++FinishedCount;
    Super::OnExecutorFinishedImpl();
  }
};
KELVO_IMPLEMENT_CLASS(UAtOnceExecutor, "AtOnceExecutor", "/Script/MoviePipelineTests")

TEST(MoviePipelineLinearExecutor, JobsThatEndAtOnceRunInOrderWithoutNesting) {
  struct FCase {
    const char* Name;
    int32 NumJobs;
    int32 SkipEvery;  // every n-th job is disabled (0: none)
  };
  for (const FCase& c : {FCase{"one job", 1, 0}, FCase{"a long list", 5000, 0},
                         FCase{"a long list with disabled jobs", 5000, 3}, FCase{"only disabled jobs", 500, 1}}) {
    SCOPED_TRACE(c.Name);
    auto* queue = NewObject<UMoviePipelineQueue>();
    std::vector<FString> expected;
    for (int32 i = 0; i < c.NumJobs; ++i) {
      UMoviePipelineExecutorJob* job = queue->AllocateNewJob(nullptr);
      job->JobName = "job" + std::to_string(i);
      // With SkipEvery 3, jobs 0, 3, 6 and so on are disabled; with 1, every job is, since i % 1
      // is always 0.
      job->bEnabled = c.SkipEvery == 0 || i % c.SkipEvery != 0;
      if (job->bEnabled) expected.push_back(job->JobName);
    }
    auto* executor = NewObject<UAtOnceExecutor>();
    executor->Execute(queue);
    EXPECT_EQ(executor->Started, expected);
    // At most 1 rather than exactly 1, because StartJob never runs when all jobs are disabled.
    EXPECT_LE(executor->MaxDepth, 1) << "the next job starts after the last one returned";
    EXPECT_EQ(executor->FinishedCount, 1);
    EXPECT_FALSE(executor->IsRendering());
    executor->MarkAsGarbage();
    queue->MarkAsGarbage();
    // Frees this case's objects before the next one builds its own queue.
    CollectGarbage();
  }
}

TEST(MoviePipelineQueue, AJobFreedOutsideTheQueueKeepsItsPlaceAndIsSkipped) {
  auto* queue = NewObject<UMoviePipelineQueue>();
  std::vector<UMoviePipelineExecutorJob*> jobs;
  for (const char* name : {"a", "b", "c"}) {
    jobs.push_back(queue->AllocateNewJob(nullptr));
    jobs.back()->JobName = name;
  }
  jobs[1]->MarkAsGarbage();
  // The collection frees the middle job behind the queue's back; the queue is not told, and only
  // its weak pointer goes null.
  CollectGarbage();
  EXPECT_EQ(queue->NumJobs(), 3);
  EXPECT_EQ(queue->GetJobAt(0), jobs[0]);
  EXPECT_EQ(queue->GetJobAt(1), nullptr);
  EXPECT_EQ(queue->GetJobAt(2), jobs[2]);
  EXPECT_EQ(queue->GetJobAt(3), nullptr);
  EXPECT_EQ(queue->GetJobAt(-1), nullptr);
  // GetJobs leaves the freed job out, so its indices do not line up with those of GetJobAt: job
  // "c" is at 1 here and at 2 there.
  EXPECT_EQ(queue->GetJobs().size(), 2u);

  auto* executor = NewObject<UAtOnceExecutor>();
  executor->Execute(queue);
  // The executor has to step over the null place and go on to "c", not stop at it.
  EXPECT_EQ(executor->Started, (std::vector<FString>{"a", "c"}));
  EXPECT_EQ(executor->FinishedCount, 1);
  executor->MarkAsGarbage();
  queue->MarkAsGarbage();
  CollectGarbage();
}

}  // namespace
