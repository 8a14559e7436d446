#pragma once
// The body of one image decode on the thread pool: reads the file and decodes
// its pixels. It touches no engine object (the object system is not safe off
// the game thread); the game thread fills the texture made for it once the
// work is done.

#include <span>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/image/Texture.h"
#include "engine/tasks/AsyncTask.h"

class UTexture2D;

// What image file bytes decode to; safe on any thread.
struct FImageFilePixels {
  // A format that can be read (PNG, JPEG, … or TIFF), decoded or not.
  bool bKnownFormat = false;
  // 8-bit BGRA rows; empty when the bytes could not be decoded.
  std::vector<uint8> BGRA;
  int32 Width = 0;
  int32 Height = 0;
  // The levels below BGRA when MakeMips made them (off the game thread).
  std::vector<FTexture2DMipMap> Mips;

  static FImageFilePixels Decode(std::span<const uint8> FileData);
  // The box-filtered levels UImporter::GenerateMips would make below BGRA.
  void MakeMips();
};

struct FImageLoadTask {
  // Filled by FillTexture on the game thread; the work never touches it.
  UTexture2D* Texture = nullptr;
  // Resolved full path of the image file.
  FString FileName;
  // True once the work has run, also when the file could not be read.
  bool bLoaded = false;
  // When set, the file is read only if it lies inside this folder (symlinks resolved).
  FString ConfineToFolder;
  FImageFilePixels Pixels;

  FImageLoadTask() = default;
  FImageLoadTask(UTexture2D* InTexture, FString InFileName, FString InConfineToFolder = {})
      : Texture(InTexture), FileName(std::move(InFileName)), ConfineToFolder(std::move(InConfineToFolder)) {}

  void DoWork();
  // Game thread, after the work: the texture takes over the decoded pixels, if any.
  void FillTexture();
};

using FImageLoadAsyncTask = FAsyncTask<FImageLoadTask>;
