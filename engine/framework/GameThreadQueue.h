#pragma once
// Work handed to the game thread: any thread posts, the engine loop runs the
// tasks once a frame on the game thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

class FGameThreadQueue {
 public:
  // The queue the engine loop drains.
  static FGameThreadQueue& Get();

  FGameThreadQueue() = default;
  FGameThreadQueue(const FGameThreadQueue&) = delete;
  FGameThreadQueue& operator=(const FGameThreadQueue&) = delete;

  // Safe from any thread.
  void Post(std::function<void()> task);
  // Game thread: runs the tasks posted so far in posting order and returns how
  // many ran. Tasks that they post wait for the next drain.
  std::size_t Drain();
  // Drops every waiting task without running it.
  void Discard();
  std::size_t Num() const;
  // Game thread: returns when a task is waiting or at Deadline, whichever is first.
  void WaitForTasksUntil(std::chrono::steady_clock::time_point Deadline);

 private:
  mutable std::mutex Mutex;
  std::condition_variable TaskPosted;
  std::vector<std::function<void()>> Tasks;
};
