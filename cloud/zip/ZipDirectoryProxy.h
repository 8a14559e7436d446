/*
 * Declares a node that keeps a zip request in its fields between the factory call and Activate, so
 * delegates can be bound in between.
 */
#pragma once
// Asynchronous node: zips one directory into an archive.

#include "cloud/zip/ZipAsyncBase.h"

class UZipDirectoryProxy : public UZipAsyncBase {
  KELVO_CLASS(UZipDirectoryProxy, UZipAsyncBase)

 public:
  static void RegisterFunctions(UClass& Class);

  static UZipDirectoryProxy* ZipDirectory(FString DirectoryToZip, FString ResultLocation, FString Password,
                                          EZipCreationFlag CreationFlag, EZipCompressLevel Compression);
  void Activate() override;

  // Receives two empty strings and the file count twice.
  FOnZipEvent OnDirectoryZipped;
  FOnZipEvent OnError;
  // Bind before Activate, which checks once whether anyone listens.
  FOnZipEvent OnFileZipped;

  FString DirectoryToZip;
  FString ResultLocation;
  FString Password;
  EZipCreationFlag CreationFlag = EZipCreationFlag::CancelIfExists;
  EZipCompressLevel Compression = EZipCompressLevel::Level6;

 private:
  void HandleZipperFileEvent(const FString& ArchivePath, const FString& FilePath, int64 Count, int64 Total);
  void HandleZipperFinished(bool bSuccess, int64 Count);
};
