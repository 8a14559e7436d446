#include "engine/tasks/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/tasks/ThreadPool.h"

namespace kelvo::tasks {
namespace {

// The chunks still to take and the helpers still running; shared with the
// queued helpers, which may start after the caller has taken every chunk.
struct FChunks {
  std::size_t Count = 0, ChunkSize = 1;
  const std::function<void(std::size_t, std::size_t)>* Fn = nullptr;
  std::atomic<std::size_t> Next{0};
  std::mutex Mutex;
  std::condition_variable Done;
  int32 Running = 0;

  void TakeAll() {
    for (std::size_t B = Next.fetch_add(ChunkSize); B < Count; B = Next.fetch_add(ChunkSize))
      (*Fn)(B, std::min(Count, B + ChunkSize));
  }
};

// Owned by the caller, which takes back those still queued when it is done:
// a caller on a pool worker never waits for work queued behind itself.
class FHelper final : public IQueuedWork {
 public:
  explicit FHelper(std::shared_ptr<FChunks> InChunks) : Chunks(std::move(InChunks)) {}
  void DoThreadedWork() override {
    Chunks->TakeAll();
    Finish();
  }
  void Abandon() override { Finish(); }

 private:
  void Finish() {
    const std::shared_ptr<FChunks> Keep = Chunks;  // the caller may free this helper once signalled
    std::lock_guard Lock(Keep->Mutex);
    if (--Keep->Running == 0) Keep->Done.notify_all();
  }
  std::shared_ptr<FChunks> Chunks;
};

}  // namespace

void ParallelForChunks(std::size_t Count, std::size_t ChunkSize,
                       const std::function<void(std::size_t Begin, std::size_t End)>& Fn) {
  ChunkSize = std::max<std::size_t>(ChunkSize, 1);
  const std::size_t NumChunks = (Count + ChunkSize - 1) / ChunkSize;
  if (NumChunks <= 1) {
    if (Count > 0) Fn(0, Count);
    return;
  }
  auto Chunks = std::make_shared<FChunks>();
  Chunks->Count = Count;
  Chunks->ChunkSize = ChunkSize;
  Chunks->Fn = &Fn;
  FQueuedThreadPool& Pool = GetGlobalThreadPool();
  const int32 Helpers = int32(std::min<std::size_t>(NumChunks - 1, std::size_t(Pool.GetNumThreads())));
  Chunks->Running = Helpers;
  std::vector<std::unique_ptr<FHelper>> Queued;
  Queued.reserve(std::size_t(Helpers));
  for (int32 I = 0; I < Helpers; ++I) {
    Queued.push_back(std::make_unique<FHelper>(Chunks));
    Pool.AddQueuedWork(Queued.back().get());
  }
  Chunks->TakeAll();
  int32 Retracted = 0;
  for (const auto& Helper : Queued) Retracted += Pool.RetractQueuedWork(Helper.get()) ? 1 : 0;
  // Fn and the helpers must outlive every helper that a worker has.
  std::unique_lock Lock(Chunks->Mutex);
  Chunks->Running -= Retracted;
  Chunks->Done.wait(Lock, [&] { return Chunks->Running == 0; });
}

}  // namespace kelvo::tasks
