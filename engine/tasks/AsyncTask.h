#pragma once
// FAsyncTask<TTask>: runs TTask::DoWork() once, on a thread pool or on the
// calling thread. The owner waits with EnsureCompletion; a task still waiting
// in the pool is taken back and run by the waiting thread instead of idling.
// The task is not abandonable: a pool that shuts down runs it. Start, wait
// and destroy from one owning thread; only DoWork runs elsewhere.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/tasks/ThreadPool.h"

// A manual-reset event, shared so a worker that signals it never touches a
// task its owner has already freed.
class FDoneEvent {
 public:
  void Trigger() {
    std::lock_guard Lock(Mutex);
    bTriggered = true;
    Condition.notify_all();
  }
  void Reset() {
    std::lock_guard Lock(Mutex);
    bTriggered = false;
  }
  void Wait() {
    std::unique_lock Lock(Mutex);
    Condition.wait(Lock, [this] { return bTriggered; });
  }

 private:
  std::mutex Mutex;
  std::condition_variable Condition;
  bool bTriggered = false;
};

template <class TTask>
class FAsyncTask final : private IQueuedWork {
 public:
  template <class... TArgs>
  explicit FAsyncTask(TArgs&&... Args) : Task(std::forward<TArgs>(Args)...) {}
  // Never leaves the work running on freed memory.
  ~FAsyncTask() override { EnsureCompletion(true); }
  FAsyncTask(const FAsyncTask&) = delete;
  FAsyncTask& operator=(const FAsyncTask&) = delete;

  TTask& GetTask() { return Task; }
  const TTask& GetTask() const { return Task; }

  // Queues the work on Pool (the global pool by default); without a pool it
  // runs at once on this thread. Only for an idle task.
  void StartBackgroundTask(FQueuedThreadPool* Pool = &GetGlobalThreadPool()) {
    if (!IsIdle()) return;
    WorkNotFinishedCounter.store(1);
    DoneEvent->Reset();
    QueuedPool = Pool;
    if (Pool)
      Pool->AddQueuedWork(this);
    else
      DoWork();
  }
  void StartSynchronousTask() {
    if (!IsIdle()) return;
    WorkNotFinishedCounter.store(1);
    DoneEvent->Reset();
    DoWork();
  }

  // Returns once the work has run. Queued work is taken back and run here
  // (when bDoWorkOnThisThreadIfNotStarted); work on a worker is waited for.
  void EnsureCompletion(bool bDoWorkOnThisThreadIfNotStarted = true) {
    // Finished work needs no pool (which may be gone by now).
    if (IsDone()) {
      QueuedPool = nullptr;
      return;
    }
    if (QueuedPool && bDoWorkOnThisThreadIfNotStarted && QueuedPool->RetractQueuedWork(this)) DoWork();
    if (QueuedPool) {
      const std::shared_ptr<FDoneEvent> Event = DoneEvent;
      Event->Wait();
      QueuedPool = nullptr;
    }
  }

  bool IsDone() const { return WorkNotFinishedCounter.load() == 0; }
  // Done and no longer owned by a pool: it may be started again.
  bool IsIdle() const { return IsDone() && QueuedPool == nullptr; }

 private:
  void DoThreadedWork() override { DoWork(); }
  void Abandon() override { DoWork(); }

  void DoWork() {
    Task.DoWork();
    // After the counter drops the owner may free this object; only the
    // shared event is touched from here on.
    const std::shared_ptr<FDoneEvent> Event = DoneEvent;
    WorkNotFinishedCounter.store(0);
    Event->Trigger();
  }

  TTask Task;
  std::atomic<int32> WorkNotFinishedCounter{0};
  std::shared_ptr<FDoneEvent> DoneEvent = std::make_shared<FDoneEvent>();
  FQueuedThreadPool* QueuedPool = nullptr;
};
