#pragma once
// Runs Fn(I) for every I in [0, Count) on up to Threads threads of the
// engine's task pool (the caller's included), handing out indices one at a
// time in increasing order. No thread is started per call.

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "engine/core/Types.h"
#include "engine/tasks/ParallelFor.h"

namespace kelvo::renderer {

template <class F>
void ParallelFor(int32 Threads, size_t Count, const F& Fn) {
  const size_t N = std::min<size_t>(size_t(std::max(Threads, 1)), Count);
  if (N <= 1) {
    for (size_t I = 0; I < Count; ++I) Fn(I);
    return;
  }
  // N takers of one index at a time: the pool runs as many as it has workers.
  std::atomic<size_t> Next{0};
  tasks::ParallelForChunks(N, 1, [&](size_t, size_t) {
    for (size_t I = Next.fetch_add(1); I < Count; I = Next.fetch_add(1)) Fn(I);
  });
}

}  // namespace kelvo::renderer
