#pragma once
// Extracts every entry of one zip archive into a folder: the work behind
// UUnzipper::UnzipAllAsync, free of any object so that it runs on a worker.
//
// Entry names that could land outside the folder are refused, nothing is
// written through a symbolic link found inside it, a CRC mismatch or read
// error fails the run, and a total size limit stops archives that inflate
// without bound. A file is written under a temporary name and moved into
// place only once its data checked out.

#include <functional>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::zip {

// (entry number from 1, entries in the archive, entry name, path written)
using FZipFileExtracted = std::function<void(int64, int64, const FString&, const FString&)>;

struct FZipExtractRequest {
  FString ArchivePath;
  FString TargetFolder;
  FString Password;
  // Replace files that exist already; without it they are left as they are.
  bool bForce = false;
  int64 BufferSize = 8192;
  // The most bytes one run may write.
  uint64 MaxTotalBytes = uint64(16) << 30;
  FZipFileExtracted OnFileExtracted;
};

struct FZipExtractResult {
  // Entries in the archive; 0 when the run failed.
  int64 Count = 0;
  FString Error;
};

FZipExtractResult ExtractZipArchive(const FZipExtractRequest& Request);

}  // namespace kelvo::zip
