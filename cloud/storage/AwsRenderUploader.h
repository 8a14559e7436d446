#pragma once
// UAwsRenderUploader: puts every file of one render folder of a cloud machine
// into the user-data bucket under Users/<user>/Renders/<date>/<time>_<file>,
// one request at a time, and fires OnUploadComplete once at the end. A put
// that fails is logged and listed in GetFailedFiles; the rest still go.

#include <vector>

#include "engine/delegates/Delegates.h"
#include "engine/s3/S3ClientObject.h"

using FOnRenderUploadComplete = TDynamicMulticastDelegate<FString>;

class UAwsRenderUploader : public UObject {
  KELVO_CLASS(UAwsRenderUploader, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // Fired once with the uploaded folder.
  FOnRenderUploadComplete OnUploadComplete;
  bool bUploadComplete = false;

  FString GetTimePrefix() const { return TimePrefix; }
  FString GetUploadDirectory() const { return UploadDirectory; }
  std::vector<FString> GetUploadFiles() const { return UploadFiles; }
  // The files whose put failed.
  const std::vector<FString>& GetFailedFiles() const { return FailedFiles; }
  const FString& GetKeyPrefix() const { return KeyPrefix; }

  void Setup(const FString& InUserId, const FString& Folder);
  void StartUpload();
  virtual FPutObjectRequest BuildPutObjectRequest(const FString& LocalFile) const;

 protected:
  // Latent callback of each put: notes its outcome and sends the next file.
  void OnPutModelFile();

 private:
  void Complete();
  // The last key segment of a local file: "<time>_<file name>".
  FString ObjectName(const FString& LocalFile) const;

  US3ClientObject* S3Client = nullptr;
  bool bSuccess = false;
  FPutObjectResult PutResult;
  ES3Error ErrorType = ES3Error::NONE;
  FString ErrorMessage;
  FString UserId;
  FString UploadDirectory;
  std::vector<FString> UploadFiles;
  int32 NextFileIndex = 0;
  FString KeyPrefix;
  FString TimePrefix;
  FString BucketName;
  std::vector<FString> FailedFiles;
  // Whether the folder's date part is a plain key segment; files are never
  // sent under one that is not.
  bool bPlainDatePart = true;
  // The file whose put is in flight.
  FString Sending;
};
