#pragma once
// The body of one image decode on the thread pool: reads the file and refills
// the texture made for it on the game thread. It touches nothing else.

#include "engine/core/String.h"
#include "engine/tasks/AsyncTask.h"

class UTexture2D;

struct FImageLoadTask {
  UTexture2D* Texture = nullptr;
  // Resolved full path of the image file.
  FString FileName;
  // True once the work has run, also when the file could not be read.
  bool bLoaded = false;

  FImageLoadTask() = default;
  FImageLoadTask(UTexture2D* InTexture, FString InFileName) : Texture(InTexture), FileName(std::move(InFileName)) {}

  void DoWork();
};

using FImageLoadAsyncTask = FAsyncTask<FImageLoadTask>;
