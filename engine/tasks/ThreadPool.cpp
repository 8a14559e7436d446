/*
 * Workers sleep on one condition variable, pop work from the front of a shared deque and run it
 * with the mutex released. That mutex guards both the deque and the shutdown flag, so a queued
 * entry leaves by one route only: popped by a worker, erased by a retraction or swapped out by the
 * destructor. The pool holds bare pointers and frees none of them.
 */
#include "engine/tasks/ThreadPool.h"

#include <algorithm>

FQueuedThreadPool::FQueuedThreadPool(int32 NumThreads) {
  const int32 Count = std::max<int32>(1, NumThreads);
  Workers.reserve(static_cast<std::size_t>(Count));
  for (int32 i = 0; i < Count; ++i) Workers.emplace_back([this] { WorkerLoop(); });
}

FQueuedThreadPool::~FQueuedThreadPool() {
  std::deque<IQueuedWork*> Left;
  {
    std::lock_guard Lock(Mutex);
    bShuttingDown = true;
    Left.swap(Queue);
  }
  WorkAvailable.notify_all();
  // Runs unlocked, because Abandon may execute a whole task or call back into the pool, which
  // takes the same mutex.
  for (IQueuedWork* Work : Left) Work->Abandon();
  for (std::thread& Worker : Workers) Worker.join();
}

void FQueuedThreadPool::AddQueuedWork(IQueuedWork* Work) {
  if (!Work) return;
  {
    std::lock_guard Lock(Mutex);
    if (!bShuttingDown) {
      Queue.push_back(Work);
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
  // An unknown hardware count of 0 becomes -1 here and is raised to 1; 8 gives 7.
  return std::max<int32>(1, static_cast<int32>(Hardware) - 1);
}

void FQueuedThreadPool::WorkerLoop() {
  for (;;) {
    IQueuedWork* Work = nullptr;
    {
      std::unique_lock Lock(Mutex);
      WorkAvailable.wait(Lock, [this] { return bShuttingDown || !Queue.empty(); });
      // Waking with an empty queue can only mean shutdown.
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
