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

// Elements (vertices and indices) worth a pool task: below that, starting a
// worker costs more than the reading it takes over.
constexpr uint64 ElementsPerBatch = uint64(1) << 17;

uint64 ElementsOf(const gltf::FDocument& Document, const gltf::FPrimitive& Primitive) {
  auto CountOf = [&Document](int32 Index) {
    return Index >= 0 && std::size_t(Index) < Document.Accessors.size() ? Document.Accessors[std::size_t(Index)].Count
                                                                        : uint64(0);
  };
  return 1 + CountOf(Primitive.FindAttribute("POSITION")) + CountOf(Primitive.Indices);
}

}  // namespace

void ReadPrimitivesInParallel(const gltf::FDocument& Document, std::vector<FPrimitiveRead>& Reads) {
  if (Reads.empty()) return;
  std::vector<uint64> Weights(Reads.size());
  uint64 Total = 0;
  for (std::size_t I = 0; I < Reads.size(); ++I) Total += Weights[I] = ElementsOf(Document, *Reads[I].Primitive);
  FQueuedThreadPool& Pool = GetGlobalThreadPool();
  const std::size_t Batches = std::min<std::size_t>(
      {Reads.size(), std::size_t(Pool.GetNumThreads() + 1) * 4, std::size_t(Total / ElementsPerBatch) + 1});
  const std::span<FPrimitiveRead> All(Reads);
  if (Batches == 1) {
    // Nothing to share out: a worker would only wait for this thread.
    FReadBatch{&Document, All}.DoWork();
    return;
  }
  // Cut where the running weight passes each share, so that one large
  // primitive does not leave the other batches empty.
  std::vector<std::unique_ptr<FAsyncTask<FReadBatch>>> Tasks;
  Tasks.reserve(Batches);
  std::size_t Begin = 0;
  uint64 Running = 0;
  for (std::size_t B = 1; B <= Batches && Begin < All.size(); ++B) {
    const uint64 Share = Total / Batches * B;
    std::size_t End = Begin;
    while (End < All.size() && (End == Begin || Running < Share || B == Batches)) Running += Weights[End++];
    Tasks.push_back(std::make_unique<FAsyncTask<FReadBatch>>(FReadBatch{&Document, All.subspan(Begin, End - Begin)}));
    Tasks.back()->StartBackgroundTask(&Pool);
    Begin = End;
  }
  // Batches no worker has started yet are taken back and read here.
  for (auto It = Tasks.rbegin(); It != Tasks.rend(); ++It) (*It)->EnsureCompletion(true);
}

}  // namespace kelvo::gltfimport
