#pragma once
// UZipper: collects files and folders and writes them into one zip archive,
// on the calling thread (Zip) or on a worker (ZipAsync), reporting every
// written file and the end of each run.

#include <vector>

#include "cloud/zip/ZipTypes.h"
#include "engine/core/Map.h"
#include "engine/delegates/Delegates.h"

// (entry path in the archive, disk path, files zipped so far, files in the run)
using FOnFileZippedDynamic = TDynamicMulticastDelegate<FString, FString, int64, int64>;
// (success, files zipped)
using FOnFilesZippedDynamic = TDynamicMulticastDelegate<bool, int64>;
using FOnFileZippedNative = TMulticastDelegate<const FString&, const FString&, int64, int64>;
using FOnFilesZippedNative = TMulticastDelegate<bool, int64>;

class UZipper : public UObject {
  KELVO_CLASS(UZipper, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  static UZipper* CreateZipper();

  // Entry key: ArchivePath without one leading "/", or the file's own name when empty.
  void AddFile(FString FilePath, FString ArchivePath);
  void AddDirectory(FString Path);
  bool RemoveFile(FString ArchivePath);
  int32 GetFilesCount() const { return static_cast<int32>(FilesToArchive.Num()); }

  bool Zip(FString TargetLocation, FString Password, EZipCompressLevel CompressLevel, EZipCreationFlag CreationFlag);
  void ZipAsync(FString TargetLocation, FString Password, EZipCompressLevel CompressLevel,
                EZipCreationFlag CreationFlag);

  // Why the last run that ended failed, one line; empty after a success.
  const FString& GetLastError() const { return LastError; }
  const TMap<FString, FString>& GetFilesToArchive() const { return FilesToArchive; }
  const std::vector<FString>& GetDirectoriesToArchive() const { return DirectoriesToArchive; }
  int64 GetPendingZipCount() const { return PendingZipCount; }

  // Files of this size or more get zip64 records (tests lower it).
  void SetZip64Threshold(uint64 Bytes) { Zip64Threshold = Bytes; }

  FOnFileZippedDynamic OnFileZippedEventDynamic;
  FOnFilesZippedDynamic OnFilesZippedEventDynamic;
  FOnFileZippedNative OnFileZippedNative;
  FOnFilesZippedNative OnFilesZippedNative;

 private:
  void BroadcastFileZipped(const FString& ArchivePath, const FString& FilePath, int64 Count, int64 Total) const;
  void FinishRun(bool bSuccess, int64 Count, FString Error);

  TMap<FString, FString> FilesToArchive;
  std::vector<FString> DirectoriesToArchive;
  int64 PendingZipCount = 0;
  uint64 Zip64Threshold = 0xFFFFFFFFull;
  FString LastError;
};
