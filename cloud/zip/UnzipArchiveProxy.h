/*
 * Declares the node with its inputs and its three outgoing events, all of one signature: entry
 * name, path on disk, number and total.
 */
#pragma once
// Asynchronous node: extracts an archive into a folder.

#include "cloud/zip/ZipAsyncBase.h"

class UUnzipArchiveProxy : public UUnzipAsyncBase {
  KELVO_CLASS(UUnzipArchiveProxy, UUnzipAsyncBase)

 public:
  static void RegisterFunctions(UClass& Class);

  static UUnzipArchiveProxy* UnzipZipArchive(FString ZipArchiveLocation, FString ResultLocation, FString Password,
                                             bool bOverwrite);
  void Activate() override;

  // A finished run fires this or OnError, not both; OnFileUnzipped may fire many times before
  // that.
  FOnUnzipArchiveEvent OnArchiveUnzipped;
  FOnUnzipArchiveEvent OnError;
  FOnUnzipArchiveEvent OnFileUnzipped;

  // The four inputs are read once in Activate; changing them later does not affect the running
  // extraction.
  FString ResultLocation;
  FString ZipArchiveLocation;
  FString Password;
  bool bOverwrite = false;

 private:
  void HandleZipperFileEvent(const FString& EntryName, const FString& DiskPath, int64 Number, int64 Total);
  void HandleZipperFinished(bool bSuccess, int64 Count);
};
