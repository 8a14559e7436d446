/*
 * Hands queued work to worker threads in first-in, first-out order, with one mutex guarding the
 * queue, the idle count and the shut-down flag. Adding work either starts a thread or wakes one,
 * and a worker runs what it takes with the mutex released. Shut-down sets the flag and empties the
 * queue under the lock, then abandons those items and joins the workers.
 */
#include "engine/tasks/ThreadPool.h"

#include <algorithm>

FQueuedThreadPool::FQueuedThreadPool(int32 NumThreads) : MaxWorkers(std::max<int32>(1, NumThreads)) {
  Workers.reserve(static_cast<std::size_t>(MaxWorkers));
}

FQueuedThreadPool::~FQueuedThreadPool() {
  std::deque<IQueuedWork*> Left;
  {
    std::lock_guard Lock(Mutex);
    bShuttingDown = true;
    Left.swap(Queue);
  }
  WorkAvailable.notify_all();
  for (IQueuedWork* Work : Left) Work->Abandon();
  // No worker starts once shut-down began, so the list no longer changes.
  for (std::thread& Worker : Workers) Worker.join();
}

int32 FQueuedThreadPool::GetNumStartedThreads() const {
  std::lock_guard Lock(Mutex);
  return static_cast<int32>(Workers.size());
}

void FQueuedThreadPool::AddQueuedWork(IQueuedWork* Work) {
  if (!Work) return;
  {
    std::lock_guard Lock(Mutex);
    if (!bShuttingDown) {
      Queue.push_back(Work);
      // A woken worker counts as idle until it holds the lock again, so the idle count is compared
      // with the whole queue: one idle worker and two waiting items give 1 < 2, which starts
      // another thread.
      if (std::size_t(IdleWorkers) < Queue.size() && Workers.size() < std::size_t(MaxWorkers))
        Workers.emplace_back([this] { WorkerLoop(); });
      else
        WorkAvailable.notify_one();
      return;
    }
  }
  Work->Abandon();
}

bool FQueuedThreadPool::RetractQueuedWork(IQueuedWork* Work) {
  std::lock_guard Lock(Mutex);
  const auto Found = std::find(Queue.begin(), Queue.end(), Work);
  if (Found == Queue.end()) return false;
  Queue.erase(Found);
  return true;
}

int32 FQueuedThreadPool::DefaultNumThreads() {
  const unsigned Hardware = std::thread::hardware_concurrency();
  // An unknown hardware count is reported as 0, which gives -1 and is raised to 1; 8 gives 7.
  return std::max<int32>(1, static_cast<int32>(Hardware) - 1);
}

void FQueuedThreadPool::WorkerLoop() {
  for (;;) {
    IQueuedWork* Work = nullptr;
    {
      std::unique_lock Lock(Mutex);
      ++IdleWorkers;
      WorkAvailable.wait(Lock, [this] { return bShuttingDown || !Queue.empty(); });
      --IdleWorkers;
      if (Queue.empty()) return;
      Work = Queue.front();
      Queue.pop_front();
    }
    Work->DoThreadedWork();
  }
}

FQueuedThreadPool& GetGlobalThreadPool() {
  static FQueuedThreadPool Pool(FQueuedThreadPool::DefaultNumThreads());
  return Pool;
}
