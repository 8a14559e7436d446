#pragma once
// A pool of worker threads that runs queued work in queueing order. Work that
// is still waiting can be taken back by its owner (to run it elsewhere);
// work that a worker has picked up cannot. Workers start when work waits and
// none is idle, up to the pool's size: a process that never queues much (a
// small import, a tool's quick run) never pays for starting them all.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Types.h"

// One unit of work. The pool calls exactly one of the two, once.
class IQueuedWork {
 public:
  // Runs on a worker. The pool does not touch the work after this returns.
  virtual void DoThreadedWork() = 0;
  // The pool shuts down while the work is still queued.
  virtual void Abandon() = 0;

 protected:
  IQueuedWork() = default;
  IQueuedWork(const IQueuedWork&) = default;
  IQueuedWork& operator=(const IQueuedWork&) = default;
  virtual ~IQueuedWork() = default;
};

class FQueuedThreadPool {
 public:
  // At most NumThreads workers, at least one; none start before work is queued.
  explicit FQueuedThreadPool(int32 NumThreads);
  // Abandons what is still queued, then joins the workers.
  ~FQueuedThreadPool();
  FQueuedThreadPool(const FQueuedThreadPool&) = delete;
  FQueuedThreadPool& operator=(const FQueuedThreadPool&) = delete;

  // Null work is ignored. After shut-down began the work is abandoned at once.
  void AddQueuedWork(IQueuedWork* Work);
  // True when the work was still waiting and is now out of the queue (its
  // owner then runs it); false when a worker has it or it was never queued.
  bool RetractQueuedWork(IQueuedWork* Work);
  // The most workers the pool runs (not how many have started so far).
  int32 GetNumThreads() const { return MaxWorkers; }
  int32 GetNumStartedThreads() const;
  // Hardware threads less one (the game thread), at least one.
  static int32 DefaultNumThreads();

 private:
  void WorkerLoop();

  const int32 MaxWorkers;
  mutable std::mutex Mutex;
  std::condition_variable WorkAvailable;
  std::deque<IQueuedWork*> Queue;
  bool bShuttingDown = false;
  int32 IdleWorkers = 0;
  std::vector<std::thread> Workers;
};

// The process-wide pool, made on first use with DefaultNumThreads workers.
FQueuedThreadPool& GetGlobalThreadPool();
