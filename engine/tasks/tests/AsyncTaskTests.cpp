/*
 * Checks the pool and FAsyncTask together: when workers start, which thread runs a task, and that
 * each start runs the work once, whether by a worker, the waiting owner or shut-down. Blocking
 * tasks hold workers on a future so that later tasks stay queued for certain, without sleeps.
 * Counters and promises are declared ahead of the tasks that point to them, so they outlive the
 * work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "engine/tasks/AsyncTask.h"
#include "engine/tasks/ThreadPool.h"

namespace {

// Runs once and remembers the thread it ran on.
struct FRecordingTask {
  std::atomic<int>* Runs = nullptr;
  // Not atomic: read it only once the task is done, since the task's completion counter orders
  // this write before the read.
  std::thread::id RanOn;
  void DoWork() {
    RanOn = std::this_thread::get_id();
    if (Runs) ++*Runs;
  }
};

// Holds its worker until released.
struct FBlockingTask {
  // Shared, so that several tasks can wait on copies of one future and a single set_value frees
  // them all.
  std::shared_future<void> Release;
  std::promise<void>* Started = nullptr;
  void DoWork() {
    if (Started) Started->set_value();
    Release.wait();
  }
};

TEST(ThreadPoolTest, GlobalPoolLeavesTheCallingThreadOut) {
  const unsigned Hardware = std::thread::hardware_concurrency();
  // With 8 hardware threads this is 7; with 1, or an unknown count of 0, it is 1.
  const int32 Expected = Hardware > 1 ? static_cast<int32>(Hardware) - 1 : 1;
  EXPECT_EQ(GetGlobalThreadPool().GetNumThreads(), Expected);
  EXPECT_EQ(&GetGlobalThreadPool(), &GetGlobalThreadPool());
  EXPECT_EQ(FQueuedThreadPool(0).GetNumThreads(), 1);
}

// Workers start when work waits and none is idle, never past the pool's size.
TEST(ThreadPoolTest, WorkersStartOnlyForWorkThatWaits) {
  FQueuedThreadPool Pool(3);
  EXPECT_EQ(Pool.GetNumThreads(), 3);
  EXPECT_EQ(Pool.GetNumStartedThreads(), 0) << "no worker before any work";
  {
    FAsyncTask<FRecordingTask> One{FRecordingTask{}};
    One.StartBackgroundTask(&Pool);
    // Passing false rules out taking the task back, so the pool's worker has to run it.
    One.EnsureCompletion(false);
  }
  EXPECT_EQ(Pool.GetNumStartedThreads(), 1);
  std::promise<void> Release;
  const std::shared_future<void> Gate = Release.get_future().share();
  std::vector<std::promise<void>> Started(3);
  std::vector<std::unique_ptr<FAsyncTask<FBlockingTask>>> Blocked;
  for (std::size_t I = 0; I < 3; ++I) {
    Blocked.push_back(std::make_unique<FAsyncTask<FBlockingTask>>(FBlockingTask{Gate, &Started[I]}));
    Blocked.back()->StartBackgroundTask(&Pool);
  }
  // All three tasks have begun and none can return before the gate opens, so three separate
  // threads must be holding them.
  for (std::size_t I = 0; I < 3; ++I) Started[I].get_future().wait();
  EXPECT_EQ(Pool.GetNumStartedThreads(), 3) << "three held workers";
  std::atomic<int> Runs{0};
  FAsyncTask<FRecordingTask> Waiting{FRecordingTask{&Runs}};
  Waiting.StartBackgroundTask(&Pool);
  EXPECT_EQ(Pool.GetNumStartedThreads(), 3) << "never more than the pool's size";
  Release.set_value();
  // The gate has to open first: with all workers held and no taking back, this wait would never
  // end.
  Waiting.EnsureCompletion(false);
  EXPECT_EQ(Runs.load(), 1);
  for (auto& Task : Blocked) Task->EnsureCompletion(false);
}

TEST(AsyncTaskTest, WaitingCallerTakesBackQueuedTaskFromBusyPool) {
  FQueuedThreadPool Pool(1);
  std::promise<void> Release;
  std::promise<void> Started;
  FAsyncTask<FBlockingTask> Blocker(FBlockingTask{Release.get_future().share(), &Started});
  Blocker.StartBackgroundTask(&Pool);
  Started.get_future().wait();  // the only worker is now busy

  std::atomic<int> Runs{0};
  FAsyncTask<FRecordingTask> Queued(FRecordingTask{&Runs, {}});
  Queued.StartBackgroundTask(&Pool);
  // Certain rather than a race, because the only worker is held by Blocker.
  EXPECT_FALSE(Queued.IsDone());

  Queued.EnsureCompletion();
  EXPECT_TRUE(Queued.IsDone());
  EXPECT_EQ(Runs.load(), 1);
  EXPECT_EQ(Queued.GetTask().RanOn, std::this_thread::get_id());
  // Blocker still holds the worker, so the queued task can only have run through the wait above.
  EXPECT_FALSE(Blocker.IsDone());

  Release.set_value();
  Blocker.EnsureCompletion();
  EXPECT_TRUE(Blocker.IsDone());
  EXPECT_EQ(Runs.load(), 1);  // taken back means it never ran on the worker as well
}

TEST(AsyncTaskTest, WithoutWorkOnThisThreadTheWorkerRunsIt) {
  FQueuedThreadPool Pool(1);
  std::atomic<int> Runs{0};
  FAsyncTask<FRecordingTask> Task(FRecordingTask{&Runs, {}});
  Task.StartBackgroundTask(&Pool);
  Task.EnsureCompletion(false);
  EXPECT_TRUE(Task.IsDone());
  EXPECT_EQ(Runs.load(), 1);
  // The counterpart of the take-back test: the waiting thread only waited.
  EXPECT_NE(Task.GetTask().RanOn, std::this_thread::get_id());
}

TEST(AsyncTaskTest, ManyTasksAllCompleteExactlyOnce) {
  FQueuedThreadPool Pool(4);
  std::atomic<int> Runs{0};
  std::vector<std::unique_ptr<FAsyncTask<FRecordingTask>>> Tasks;
  // Far more tasks than workers, so the waits below race with the pool: some tasks may be taken
  // back and others run on workers. A total of exactly 500 shows that none was lost or run twice.
  for (int i = 0; i < 500; ++i) {
    Tasks.push_back(std::make_unique<FAsyncTask<FRecordingTask>>(FRecordingTask{&Runs, {}}));
    Tasks.back()->StartBackgroundTask(&Pool);
  }
  for (auto& Task : Tasks) {
    Task->EnsureCompletion();
    EXPECT_TRUE(Task->IsDone());
  }
  EXPECT_EQ(Runs.load(), 500);
}

TEST(AsyncTaskTest, DestroyingARunningOrQueuedTaskWaitsForIt) {
  FQueuedThreadPool Pool(2);
  std::atomic<int> Runs{0};
  // Repeated because each round may catch the task queued, running or already finished.
  for (int i = 0; i < 200; ++i) {
    auto Task = std::make_unique<FAsyncTask<FRecordingTask>>(FRecordingTask{&Runs, {}});
    Task->StartBackgroundTask(&Pool);
    Task.reset();  // freed at once: the destructor must have finished the work
  }
  EXPECT_EQ(Runs.load(), 200);
}

TEST(AsyncTaskTest, WithoutPoolTheWorkRunsAtOnce) {
  std::atomic<int> Runs{0};
  FAsyncTask<FRecordingTask> Task(FRecordingTask{&Runs, {}});
  EXPECT_TRUE(Task.IsIdle());
  Task.StartBackgroundTask(nullptr);
  EXPECT_TRUE(Task.IsDone());
  EXPECT_EQ(Task.GetTask().RanOn, std::this_thread::get_id());
  Task.EnsureCompletion();
  // Idle again, so it can run a second time.
  Task.StartBackgroundTask(&GetGlobalThreadPool());
  // Whichever thread gets to the work first runs it; this wait also detaches the task from the
  // pool, which makes it idle again.
  Task.EnsureCompletion();
  EXPECT_EQ(Runs.load(), 2);
}

TEST(AsyncTaskTest, PoolShutDownRunsWorkStillQueued) {
  std::atomic<int> Runs{0};
  std::promise<void> Release;
  std::promise<void> Started;
  FAsyncTask<FBlockingTask> Blocker(FBlockingTask{Release.get_future().share(), &Started});
  // Declared before the pool so that it is still alive when the pool's destructor abandons work or
  // joins the worker.
  FAsyncTask<FRecordingTask> Queued(FRecordingTask{&Runs, {}});
  {
    FQueuedThreadPool Pool(1);
    Blocker.StartBackgroundTask(&Pool);
    Started.get_future().wait();
    Queued.StartBackgroundTask(&Pool);
    std::thread Releaser([&] { Release.set_value(); });
    Releaser.join();
    // A worker already has this task, so it cannot be taken back and the call waits for it to end.
    Blocker.EnsureCompletion();
  }  // the queued one is abandoned, which runs it
  // The freed worker may also pick the task up before the destructor empties the queue; by either
  // route it has run once when the pool is gone.
  EXPECT_EQ(Runs.load(), 1);
  // The pool no longer exists here; the task is done, so the call returns without using its pool
  // pointer.
  Queued.EnsureCompletion();
  EXPECT_TRUE(Queued.IsDone());
}

}  // namespace
