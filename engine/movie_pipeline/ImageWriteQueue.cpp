/*
 * Encodes images as PNG and writes them on pool threads. Enqueue takes a slot, waiting while all
 * are in use, and hands the task to a work item; the item runs WriteImage, frees the slot and then
 * fulfils the future. WriteImage can also be called directly and then uses no slot. NumPending is
 * shared between callers and workers and guarded by Mutex.
 */
#include "engine/movie_pipeline/ImageWriteQueue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/image/ImageEncoder.h"
#include "engine/movie_pipeline/ParallelPngEncoder.h"
#include "engine/tasks/ThreadPool.h"

namespace {

// 16-bit RGBA from half or float pixels, clamped to [0, 1], unchanged in curve.
std::vector<uint16> ToRgba16(const FImagePixelData& data) {
  // Whatever is not Float16 is cast to float pixels, so an 8-bit image must not come here;
  // EncodePng handles that type before calling.
  std::vector<uint16> out;
  out.reserve(data.GetNumPixels() * 4);
  // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 32767.5 + 0.5 = 32768.
  const auto push = [&](const FLinearColor& c) {
    for (float v : {c.R, c.G, c.B, c.A})
      out.push_back(static_cast<uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f));
  };
  if (data.GetType() == EImagePixelType::Float16)
    for (const FFloat16Color& p : static_cast<const TImagePixelData<FFloat16Color>&>(data).Pixels) push(p.GetFloats());
  else
    for (const FLinearColor& p : static_cast<const TImagePixelData<FLinearColor>&>(data).Pixels) push(p);
  return out;
}

// Renders are waited for: written at zlib's fastest level, deflated in parallel.
TOptional<std::vector<uint8>> EncodePng(const FImagePixelData& data, FString& error) {
  FRawImageView view;
  view.Width = data.GetSize().X;
  view.Height = data.GetSize().Y;
  if (data.GetType() == EImagePixelType::Color) {
    // The view only points at these bytes, so the vector has to live until the encoder returns.
    std::vector<uint8> rgba;
    rgba.reserve(data.GetNumPixels() * 4);
    for (const FColor& c : static_cast<const TImagePixelData<FColor>&>(data).Pixels)
      rgba.insert(rgba.end(), {c.R, c.G, c.B, c.A});
    view.Layout = EPngPixelLayout::RGBA8;
    view.Bytes = rgba;
    return kelvo::movie_pipeline::EncodePngInParallel(view, &error);
  }
  const std::vector<uint16> rgba16 = ToRgba16(data);
  view.Layout = EPngPixelLayout::RGBA16;
  // The samples are reinterpreted in place and reach the encoder in the machine's own byte order.
  view.Bytes = std::span<const uint8>(reinterpret_cast<const uint8*>(rgba16.data()), rgba16.size() * sizeof(uint16));
  return kelvo::movie_pipeline::EncodePngInParallel(view, &error);
}

}  // namespace

FImageWriteQueue& FImageWriteQueue::Get() {
  static FImageWriteQueue queue;
  return queue;
}

bool FImageWriteQueue::WriteImage(FImageWriteTask& Task, FString& OutError) {
  if (!Task.PixelData || !Task.PixelData->IsDataWellFormed()) {
    OutError = "no pixels to write to '" + Task.Filename + "'";
    return false;
  }
  if (Task.Format != EImageFormat::PNG) {
    OutError = FString("cannot write the image format ") + LexToString(Task.Format);
    return false;
  }
  // With an error code the filesystem calls below report failure without throwing. The overwrite
  // check comes before encoding, so a refused file costs no compression.
  std::error_code ec;
  const std::filesystem::path path(Task.Filename);
  if (!Task.bOverwriteFile && std::filesystem::exists(path, ec)) {
    OutError = "'" + Task.Filename + "' exists and may not be overwritten";
    return false;
  }
  // The error code is not examined here; the write that follows decides the result.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  TOptional<std::vector<uint8>> encoded = EncodePng(*Task.PixelData, OutError);
  return encoded && kelvo::file::WriteOutputFile(Task.Filename, *encoded, OutError);
}

// Owns its task and deletes itself once it ran or was abandoned.
class FImageWriteQueue::FWriteWork final : public IQueuedWork {
 public:
  FWriteWork(FImageWriteQueue& InQueue, std::unique_ptr<FImageWriteTask> InTask)
      : Queue(InQueue), Task(std::move(InTask)) {}
  std::future<bool> GetFuture() { return Result.get_future(); }

  void DoThreadedWork() override {
    FString error;
    const bool bWritten = WriteImage(*Task, error);
    if (!bWritten) KELVO_LOG(LogImageWriteQueue, Error, "Image write failed: %s", error.c_str());
    Finish(bWritten);
  }
  // Abandoned work must free its slot as well, or Enqueue would have one fewer to give out from
  // then on.
  void Abandon() override { Finish(false); }

 private:
  // The write counts as done before its future is ready, so that a caller
  // who saw every future ready sees nothing pending.
  void Finish(bool bWritten) {
    // Queue and promise are taken into locals because no member may be touched after the delete.
    // Deleting first also frees the pixels before the slot is given to a waiting caller.
    FImageWriteQueue& queue = Queue;
    std::promise<bool> result = std::move(Result);
    delete this;
    queue.OnWriteDone();
    result.set_value(bWritten);
  }

  FImageWriteQueue& Queue;
  std::unique_ptr<FImageWriteTask> Task;
  std::promise<bool> Result;
};

std::future<bool> FImageWriteQueue::Enqueue(std::unique_ptr<FImageWriteTask> Task) {
  // A null task takes no slot and gets a future that is already false.
  if (!Task) {
    std::promise<bool> none;
    none.set_value(false);
    return none.get_future();
  }
  {
    // The check and the increment share one lock, so two callers cannot both take the last slot.
    // The lock ends before the pool is called, since finishing work needs the same mutex.
    std::unique_lock lock(Mutex);
    RoomAvailable.wait(lock, [this] { return NumPending < MaxPendingWrites; });
    ++NumPending;
  }
  auto* work = new FWriteWork(*this, std::move(Task));
  // Fetched before the hand-over, because the item may run and delete itself at any moment
  // afterwards.
  std::future<bool> future = work->GetFuture();
  GetGlobalThreadPool().AddQueuedWork(work);
  return future;
}

int32 FImageWriteQueue::GetNumPendingWrites() const {
  std::lock_guard lock(Mutex);
  return NumPending;
}

void FImageWriteQueue::OnWriteDone() {
  {
    std::lock_guard lock(Mutex);
    --NumPending;
  }
  // One finished write frees one slot, so waking one waiter is enough.
  RoomAvailable.notify_one();
}
