#include "model/gltf/GltfPrimitiveReads.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>

#include "engine/tasks/AsyncTask.h"

namespace kelvo::gltfimport {

namespace {

// A run of neighbouring reads: one pool task each, not one per primitive, so a
// mesh of many small primitives does not pay a task per primitive.
struct FReadBatch {
  const gltf::FDocument* Document = nullptr;
  std::span<FPrimitiveRead> Reads;

  void DoWork() {
    for (FPrimitiveRead& Read : Reads) {
      try {
        Read.Section = ReadTrianglePrimitive(*Document, *Read.Primitive, Read.Options, &Read.Warning);
      } catch (const std::bad_alloc&) {
        Read.Section.reset();
        Read.Warning = "out of memory";
      }
    }
  }
};

}  // namespace

void ReadPrimitivesInParallel(const gltf::FDocument& Document, std::vector<FPrimitiveRead>& Reads) {
  if (Reads.empty()) return;
  FQueuedThreadPool& Pool = GetGlobalThreadPool();
  const std::size_t Batches = std::min<std::size_t>(Reads.size(), std::size_t(Pool.GetNumThreads() + 1) * 4);
  std::vector<std::unique_ptr<FAsyncTask<FReadBatch>>> Tasks;
  Tasks.reserve(Batches);
  const std::span<FPrimitiveRead> All(Reads);
  for (std::size_t B = 0; B < Batches; ++B) {
    const std::size_t Begin = All.size() * B / Batches, End = All.size() * (B + 1) / Batches;
    Tasks.push_back(std::make_unique<FAsyncTask<FReadBatch>>(FReadBatch{&Document, All.subspan(Begin, End - Begin)}));
    Tasks.back()->StartBackgroundTask(&Pool);
  }
  // Batches no worker has started yet are taken back and read here.
  for (auto It = Tasks.rbegin(); It != Tasks.rend(); ++It) (*It)->EnsureCompletion(true);
}

}  // namespace kelvo::gltfimport
