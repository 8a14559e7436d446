#pragma once
// Runs Fn(I) for every I in [0, Count) on up to Threads threads (the caller's
// included), handing out indices one at a time in increasing order.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "engine/core/Types.h"

namespace kelvo::renderer {

template <class F>
void ParallelFor(int32 Threads, size_t Count, const F& Fn) {
  const size_t N = std::min<size_t>(size_t(std::max(Threads, 1)), Count);
  if (N <= 1) {
    for (size_t I = 0; I < Count; ++I) Fn(I);
    return;
  }
  std::atomic<size_t> Next{0};
  auto Work = [&] {
    for (size_t I = Next.fetch_add(1); I < Count; I = Next.fetch_add(1)) Fn(I);
  };
  std::vector<std::jthread> Workers;
  Workers.reserve(N - 1);
  for (size_t T = 1; T < N; ++T) Workers.emplace_back(Work);
  Work();
}

}  // namespace kelvo::renderer
