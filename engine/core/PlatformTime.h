#pragma once
// A monotonic clock for measuring durations; never goes back with wall-clock changes.

#include <chrono>

struct FPlatformTime {
  static double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};
