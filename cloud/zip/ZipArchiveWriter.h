#pragma once
// Writes files into one zip archive: the work behind UZipper::Zip and
// ZipAsync, free of any object so that it runs on a worker thread.
//
// The archive is written beside the target under a temporary name and moved
// into place only when every entry was written, so a failed run leaves the
// target as it was (or absent).

#include <functional>
#include <vector>

#include "cloud/zip/ZipTypes.h"
#include "engine/core/Map.h"
#include "engine/core/String.h"

namespace kelvo::zip {

// (entries written so far, entries in the run, entry name, disk path)
using FZipFileWritten = std::function<void(int64, int64, const FString&, const FString&)>;

struct FZipWriteRequest {
  FString TargetPath;
  FString Password;
  EZipCompressLevel Level = EZipCompressLevel::Level6;
  EZipCreationFlag CreationFlag = EZipCreationFlag::CancelIfExists;
  // Files of the directories are added to Files before writing.
  std::vector<FString> Directories;
  FZipFileWritten OnFileWritten;
  // Files of this size or more get zip64 records.
  uint64 Zip64Threshold = 0xFFFFFFFFull;
};

struct FZipWriteResult {
  // Entries written; 0 when the run failed.
  int64 Written = 0;
  // Why the run failed, one line; empty on success.
  FString Error;
};

// `Files` maps entry names to disk paths; the directory walk adds to it.
FZipWriteResult WriteZipArchive(const FZipWriteRequest& Request, TMap<FString, FString>& Files);

// Adds every file below `Directory` to `Files`, keyed by its path relative to
// the folder. Folders give no entry.
void AddDirectoryFiles(const FString& Directory, TMap<FString, FString>& Files);

}  // namespace kelvo::zip
