#pragma once
// While anything holds a request (a render in progress), the engine loop ticks
// as fast as it can instead of following the wall clock.

#include <atomic>

#include "engine/core/Types.h"

class FFullSpeedTicks {
 public:
  static void Add() noexcept { Count().fetch_add(1, std::memory_order_relaxed); }
  static void Remove() noexcept {
    int32 Held = Count().load(std::memory_order_relaxed);
    while (Held > 0 && !Count().compare_exchange_weak(Held, Held - 1, std::memory_order_relaxed)) {
    }
  }
  static bool IsWanted() noexcept { return Count().load(std::memory_order_relaxed) > 0; }

 private:
  static std::atomic<int32>& Count() noexcept {
    static std::atomic<int32> Requests{0};
    return Requests;
  }
};
