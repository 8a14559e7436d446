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
  // When set, the file is read only if it lies inside this folder (symlinks resolved).
  FString ConfineToFolder;

  FImageLoadTask() = default;
  FImageLoadTask(UTexture2D* InTexture, FString InFileName, FString InConfineToFolder = {})
      : Texture(InTexture), FileName(std::move(InFileName)), ConfineToFolder(std::move(InConfineToFolder)) {}

  void DoWork();
};

using FImageLoadAsyncTask = FAsyncTask<FImageLoadTask>;
