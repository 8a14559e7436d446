#pragma once
// Runs Fn(Begin, End) over [0, Count) in chunks on the global thread pool,
// the calling thread taking chunks too, and returns when every chunk ran.
// For work over whole images (resolving, quantising) that is cheap per item.

#include <cstddef>
#include <functional>

namespace kelvo::tasks {

void ParallelForChunks(std::size_t Count, std::size_t ChunkSize,
                       const std::function<void(std::size_t Begin, std::size_t End)>& Fn);

}  // namespace kelvo::tasks
