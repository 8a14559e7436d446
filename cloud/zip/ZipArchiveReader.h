#pragma once
// Extracts every entry of one zip archive into a folder: the work behind
// UUnzipper::UnzipAllAsync, free of any object so that it runs on a worker.
//
// The whole archive is judged before anything is written: entry names that
// could land outside the folder, methods we do not decode, entries whose
// data overlaps, and archives that claim to unpack to more than the bounds
// allow are refused. Nothing is written through a symbolic link found inside
// the folder, a CRC mismatch or read error fails the run, and no entry may
// unpack to more than its recorded size. A file is written under a
// temporary name and moved into place only once its data checked out.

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
  // The most bytes one run may write per byte of archive; 0 for no such
  // bound. Deflate itself cannot pass about 1032 to 1, so the default
  // refuses only archives whose entries share data or claim sizes their data
  // cannot hold.
  uint64 MaxUnpackRatio = 1100;
  FZipFileExtracted OnFileExtracted;
};

struct FZipExtractResult {
  // Entries in the archive; 0 when the run failed.
  int64 Count = 0;
  FString Error;
};

FZipExtractResult ExtractZipArchive(const FZipExtractRequest& Request);

}  // namespace kelvo::zip
