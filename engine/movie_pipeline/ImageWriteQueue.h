#pragma once
// Writes images to disk off the game thread. Each task is encoded and written
// on a worker; its future says whether the file was written.

#include <future>
#include <memory>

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

  // Makes the file's folder when missing. The future is false for a task
  // without pixels, an unsupported format or a failed write (logged).
  std::future<bool> Enqueue(std::unique_ptr<FImageWriteTask> Task);

  // Runs a task on the calling thread; what the workers do.
  static bool WriteImage(FImageWriteTask& Task, FString& OutError);
};
