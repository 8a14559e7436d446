#include "engine/framework/GameThreadQueue.h"

#include <utility>

FGameThreadQueue& FGameThreadQueue::Get() {
  // Never destroyed: a worker may still post while the process ends.
  static FGameThreadQueue* const queue = new FGameThreadQueue();
  return *queue;
}

void FGameThreadQueue::Post(std::function<void()> task) {
  if (!task) return;
  const std::lock_guard lock(Mutex);
  Tasks.push_back(std::move(task));
  TaskPosted.notify_all();
}

void FGameThreadQueue::WaitForTasksUntil(std::chrono::steady_clock::time_point Deadline) {
  std::unique_lock lock(Mutex);
  TaskPosted.wait_until(lock, Deadline, [this] { return !Tasks.empty(); });
}

std::size_t FGameThreadQueue::Drain() {
  std::vector<std::function<void()>> ready;
  {
    const std::lock_guard lock(Mutex);
    ready.swap(Tasks);
  }
  // Run without the lock: a task may post more.
  for (std::function<void()>& task : ready) task();
  return ready.size();
}

void FGameThreadQueue::Discard() {
  std::vector<std::function<void()>> dropped;
  {
    const std::lock_guard lock(Mutex);
    dropped.swap(Tasks);
  }
  // Captured state is released outside the lock.
}

std::size_t FGameThreadQueue::Num() const {
  const std::lock_guard lock(Mutex);
  return Tasks.size();
}
