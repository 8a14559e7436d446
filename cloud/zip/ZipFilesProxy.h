/*
 * Declares a node that holds its own copy of the file list and settings until Activate hands them
 * to the Zipper.
 */
#pragma once
// Asynchronous node: zips a list of files into an archive.

#include <vector>

#include "cloud/zip/ZipAsyncBase.h"

class UZipFilesProxy : public UZipAsyncBase {
  KELVO_CLASS(UZipFilesProxy, UZipAsyncBase)

 public:
  static void RegisterFunctions(UClass& Class);

  static UZipFilesProxy* ZipFiles(const std::vector<FFileToZip>& FilesToZip, FString ResultLocation, FString Password,
                                  EZipCreationFlag CreationFlag, EZipCompressLevel Compression);
  void Activate() override;

  // Fires on success even though the input was a list of files; a finished run raises either this
  // or OnError.
  FOnZipEvent OnDirectoryZipped;
  FOnZipEvent OnError;
  // Has to be bound before Activate to be heard.
  FOnZipEvent OnFileZipped;

  std::vector<FFileToZip> FilesToZip;
  FString ResultLocation;
  FString Password;
  EZipCreationFlag CreationFlag = EZipCreationFlag::CancelIfExists;
  EZipCompressLevel Compression = EZipCompressLevel::Level6;

 private:
  void HandleFilesZipperFileEvent(const FString& ArchivePath, const FString& FilePath, int64 Count, int64 Total);
  void HandleFilesZipperFinished(bool bSuccess, int64 Count);
};
