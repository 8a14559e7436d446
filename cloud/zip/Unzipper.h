#pragma once
// UUnzipper: extracts every entry of one zip archive into a folder on a
// worker, reporting every written file and the end of each run.

#include "cloud/zip/ZipArchiveReader.h"
#include "engine/core/String.h"
#include "engine/delegates/Delegates.h"

// (entry name, path written, entry number from 1, entries in the archive)
using FOnFileUnzippedDynamic = TDynamicMulticastDelegate<FString, FString, int64, int64>;
// (success, entries)
using FOnFilesUnzippedDynamic = TDynamicMulticastDelegate<bool, int64>;
using FOnFileUnzippedNative = TMulticastDelegate<const FString&, const FString&, int64, int64>;
using FOnFilesUnzippedNative = TMulticastDelegate<bool, int64>;

class UUnzipper : public UObject {
  KELVO_CLASS(UUnzipper, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  static UUnzipper* CreateUnzipper();

  void SetArchive(FString Path) { ZipArchivePath = std::move(Path); }
  void SetBufferSize(const int64& NewBufferSize) { ReadBufferSize = NewBufferSize; }
  // The most bytes one run may write; a run that would write more fails.
  void SetMaxTotalSize(uint64 Bytes) { MaxTotalBytes = Bytes; }
  // The most bytes a run may write per byte of archive; 0 lifts that bound.
  void SetMaxUnpackRatio(uint64 Ratio) { MaxUnpackRatio = Ratio; }
  bool IsValid() const;

  void UnzipAllAsync(FString TargetLocation, FString Password, bool bForce);

  const FString& GetArchive() const { return ZipArchivePath; }
  int64 GetBufferSize() const { return ReadBufferSize; }
  const FString& GetLastError() const { return LastError; }
  int64 GetPendingUnzipCount() const { return PendingUnzipCount; }

  FOnFilesUnzippedDynamic OnFilesUnzippedDynamicEvent;
  FOnFileUnzippedDynamic OnFileUnzippedDynamicEvent;
  FOnFileUnzippedNative OnFileUnzippedNative;
  FOnFilesUnzippedNative OnFilesUnzippedNative;

 private:
  void BroadcastFileUnzipped(const FString& EntryName, const FString& DiskPath, int64 Number, int64 Total) const;
  void FinishRun(bool bSuccess, int64 Count, FString Error);

  FString ZipArchivePath;
  int64 ReadBufferSize = 8192;
  uint64 MaxTotalBytes = uint64(16) << 30;
  uint64 MaxUnpackRatio = kelvo::zip::FZipExtractRequest{}.MaxUnpackRatio;
  // Overlapping runs keep the unzipper rooted until the last one ends.
  int64 PendingUnzipCount = 0;
  FString LastError;
};
