/*
 * These tests check that ParallelForChunks covers the range exactly once and that it can be called
 * from the pool's own workers. Both count visits through atomics, since chunks may run on several
 * threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/tasks/ParallelFor.h"
#include "engine/tasks/ThreadPool.h"

namespace {

TEST(ParallelForChunks, VisitsEveryIndexOnceWhateverTheChunking) {
  struct FCase {
    std::size_t Count, Chunk;
  };
  // The cases cover an empty range, a single short chunk, chunk size 0 (treated as 1, so five
  // chunks), an uneven split, one exact chunk and many chunks. For 1000 by 7 there are 143 chunks,
  // the last being [994, 1000) with six indexes.
  for (const FCase C : {FCase{0, 4}, FCase{1, 4}, FCase{5, 0}, FCase{1000, 7}, FCase{4096, 4096}, FCase{100000, 64}}) {
    std::vector<std::atomic<int>> Visits(C.Count);
    kelvo::tasks::ParallelForChunks(C.Count, C.Chunk, [&](std::size_t B, std::size_t E) {
      ASSERT_LT(B, E);
      ASSERT_LE(E, C.Count);
      for (std::size_t I = B; I < E; ++I) Visits[I].fetch_add(1);
    });
    for (std::size_t I = 0; I < C.Count; ++I)
      ASSERT_EQ(Visits[I].load(), 1) << C.Count << "/" << C.Chunk << " at " << I;
  }
}

// Called from every worker of the pool at once, it still finishes: no call
// waits for helpers queued behind the busy workers.
TEST(ParallelForChunks, FinishesWhenCalledFromEveryPoolWorker) {
  FQueuedThreadPool& Pool = GetGlobalThreadPool();
  struct FWork final : IQueuedWork {
    std::atomic<int>* Done = nullptr;
    std::atomic<long>* Sum = nullptr;
    void DoThreadedWork() override {
      kelvo::tasks::ParallelForChunks(10000, 10, [this](std::size_t B, std::size_t E) {
        for (std::size_t I = B; I < E; ++I) Sum->fetch_add(1);
      });
      // Counted last: once the total is reached the test may return and destroy this object.
      Done->fetch_add(1);
    }
    // Counting here keeps the waiting loop from hanging; the missing visits would then fail the
    // sum check.
    void Abandon() override { Done->fetch_add(1); }
  };
  std::atomic<int> Done{0};
  std::atomic<long> Sum{0};
  std::vector<FWork> Works(std::size_t(Pool.GetNumThreads()));
  for (FWork& W : Works) {
    W.Done = &Done;
    W.Sum = &Sum;
    // The pool keeps this pointer, so Works must not grow or go away until Done reaches its size.
    Pool.AddQueuedWork(&W);
  }
  while (Done.load() < int(Works.size())) std::this_thread::yield();
  EXPECT_EQ(Sum.load(), long(Works.size()) * 10000);
}

}  // namespace
