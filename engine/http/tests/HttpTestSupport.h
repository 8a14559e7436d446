#pragma once
// Runs the game thread's queue for an HTTP test until a condition holds.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/framework/GameThreadQueue.h"

namespace kelvo::test {

// Drains the game-thread queue until Done() holds; false when it still does
// not after a generous grace period (a hang guard, not a timing check).
inline bool PumpGameThreadUntil(const std::function<bool()>& Done,
                                std::chrono::seconds Grace = std::chrono::seconds(30)) {
  const auto GiveUp = std::chrono::steady_clock::now() + Grace;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > GiveUp) return false;
    if (FGameThreadQueue::Get().Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kelvo::test
