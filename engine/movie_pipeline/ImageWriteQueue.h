#pragma once
// Writes images to disk off the game thread. Each task is encoded and written
// on a worker of the global thread pool; its future says whether the file was
// written. At most MaxPendingWrites tasks wait at a time: Enqueue blocks until
// there is room, so a render faster than the disk does not pile up frames.

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "engine/image/ImageDecoder.h"
#include "engine/movie_pipeline/ImagePixelData.h"

struct FImageWriteTask {
  EImageFormat Format = EImageFormat::PNG;
  // 0-100; PNG is lossless and ignores it.
  int32 CompressionQuality = 100;
  FString Filename;
  // False: an existing file is left alone and the write fails.
  bool bOverwriteFile = true;
  // 8-bit (FColor) data is written as 8-bit RGBA; half and float data as 16-bit RGBA.
  std::unique_ptr<FImagePixelData> PixelData;
};

class FImageWriteQueue {
 public:
  static FImageWriteQueue& Get();

  static constexpr int32 MaxPendingWrites = 16;

  // Makes the file's folder when missing. The future is false for a task
  // without pixels, an unsupported format or a failed write (logged).
  std::future<bool> Enqueue(std::unique_ptr<FImageWriteTask> Task);
  int32 GetNumPendingWrites() const;

  // Runs a task on the calling thread; what the workers do.
  static bool WriteImage(FImageWriteTask& Task, FString& OutError);

 private:
  class FWriteWork;
  void OnWriteDone();

  mutable std::mutex Mutex;
  std::condition_variable RoomAvailable;
  int32 NumPending = 0;
};
