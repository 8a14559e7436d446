#pragma once
// The transfer manager: downloads whole objects to local files and reports
// their progress through its configuration's callbacks, all on the game
// thread. A download is written beside its target under a temporary name and
// moved into place only when every byte has arrived.

#include "engine/object/Object.h"
#include "engine/s3/S3ClientObject.h"
#include "engine/s3/TransferHandle.h"

class UTransferManagerConfiguration : public UObject {
  KELVO_CLASS(UTransferManagerConfiguration, UObject)

 public:
  US3ClientObject* s3Client = nullptr;
  bool computeContentMD5 = false;
  FPutObjectRequest putObjectTemplate;
  FGetObjectRequest getObjectTemplate;
  FCreateMultipartUploadRequest createMultipartUploadTemplate;
  FUploadPartRequest uploadPartTemplate;
  uint64 transferBufferMaxHeapSize = 52428800;
  uint64 bufferSize = 5242880;
  int32 maxThreadExecutor = 1;

  // Game thread; empty here.
  virtual void OnErrorCallback(FConstTransferHandle /*Handle*/, ES3Error /*Error*/) {}
  virtual void OnTransferInitiatedCallback(FConstTransferHandle /*Handle*/) {}
  virtual void OnTransferStatusUpdatedCallback(FConstTransferHandle /*Handle*/) {}
  virtual void OnDownloadProgressCallback(FConstTransferHandle /*Handle*/) {}
  virtual void OnUploadProgressCallback(FConstTransferHandle /*Handle*/) {}
};

class UTransferManagerObject : public UObject {
  KELVO_CLASS(UTransferManagerObject, UObject)

 public:
  // Null without a configuration or without its client.
  static UTransferManagerObject* CreateTransferManagerObject(UTransferManagerConfiguration* Configuration);

  // Starts downloading the object to `LocalPath` (its folder is made). The
  // completion runs once when the transfer has ended in any way; the
  // handle's status then says how. Null only without a usable configuration.
  UTransferHandle* DownloadFile(UObject* WorldContextObject, const FString& BucketName, const FString& Key,
                                const FString& LocalPath, const FDownloadConfiguration& DownloadConfig,
                                FS3Completion Completion);

 private:
  TWeakObjectPtr<UTransferManagerConfiguration> Configuration;
};
