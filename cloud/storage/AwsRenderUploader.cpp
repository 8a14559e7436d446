#include "cloud/storage/AwsRenderUploader.h"

#include "cloud/storage/StorageKeys.h"
#include "cloud/storage/StorageSettings.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

KELVO_IMPLEMENT_CLASS(UAwsRenderUploader, "AwsRenderUploader", "/Script/KelvoCloudServices")

void UAwsRenderUploader::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetTimePrefix", &UAwsRenderUploader::GetTimePrefix);
  Class.AddMemberFunction("GetUploadDirectory", &UAwsRenderUploader::GetUploadDirectory);
  Class.AddMemberFunction("GetUploadFiles", &UAwsRenderUploader::GetUploadFiles);
}

void UAwsRenderUploader::Setup(const FString& InUserId, const FString& Folder) {
  // Every part of a key must stay one segment: no "..", no '/' that reaches another user's prefix.
  if (!kelvo::cloud::IsPlainFileName(InUserId) || Folder.empty() || !FPaths::DirectoryExists(Folder)) return;
  UserId = InUserId;
  UploadDirectory = Folder;
  FString Leaf = Folder;
  while (Leaf.size() > 1 && Leaf.back() == '/') Leaf.pop_back();
  Leaf = FPaths::GetCleanFilename(Leaf);
  FString DatePart;
  if (const std::size_t Dash = Leaf.find('-'); Dash != FString::npos) {
    DatePart = Leaf.substr(0, Dash);
    TimePrefix = Leaf.substr(Dash + 1);
  }
  KeyPrefix = FPaths::Combine("Users", UserId, "Renders", DatePart);
  bPlainDatePart = DatePart.empty() || kelvo::cloud::IsPlainFileName(DatePart);
  std::vector<FString> Names;
  IFileManager::Get().FindFiles(Names, Folder);
  UploadFiles.clear();
  for (const FString& Name : Names) UploadFiles.push_back(FPaths::Combine(Folder, Name));
}

FString UAwsRenderUploader::ObjectName(const FString& LocalFile) const {
  return TimePrefix + "_" + FPaths::GetCleanFilename(LocalFile);
}

void UAwsRenderUploader::StartUpload() {
  if (UploadFiles.empty()) return Complete();
  const FStorageSettings Settings = FStorageSettings::Load();
  BucketName = Settings.UserDataBucket;
  S3Client = Settings.MakeClient(Settings.StorageActionsConfiguration(Settings.UserDataRegion));
  if (!S3Client) {
    KELVO_LOG(LogKelvoCloud, Error, "Renders in %s are not uploaded: the storage settings are not usable",
              UploadDirectory.c_str());
    // With no client, the whole list counts as failed and the call below goes straight to
    // Complete.
    FailedFiles = UploadFiles;
  }
  NextFileIndex = 0;
  OnPutModelFile();
}

void UAwsRenderUploader::OnPutModelFile() {
  if (!Sending.empty()) {
    if (!bSuccess) {
      FailedFiles.push_back(Sending);
      KELVO_LOG(LogKelvoCloud, Error, "Uploading the render %s failed: %s", FPaths::GetCleanFilename(Sending).c_str(),
                ErrorMessage.c_str());
    }
    Sending.clear();
  }
  while (NextFileIndex >= 0 && NextFileIndex < static_cast<int32>(UploadFiles.size()) && S3Client) {
    const FString& File = UploadFiles[static_cast<std::size_t>(NextFileIndex++)];
    // Listed but never sent: the upload reports it as failed.
    if (!bPlainDatePart || !kelvo::cloud::IsPlainFileName(ObjectName(File))) {
      FailedFiles.push_back(File);
      KELVO_LOG(LogKelvoCloud, Error, "The render %s is not uploaded: its key would not be plain names",
                FPaths::GetCleanFilename(File).c_str());
      continue;
    }
    Sending = File;
    bSuccess = false;
    S3Client->PutObject(this, bSuccess, BuildPutObjectRequest(Sending), PutResult, ErrorType, ErrorMessage,
                        FS3Completion::Of(this, &UAwsRenderUploader::OnPutModelFile));
    return;
  }
  Complete();
}

FPutObjectRequest UAwsRenderUploader::BuildPutObjectRequest(const FString& LocalFile) const {
  FPutObjectRequest Request;
  Request.ACL = EAWSObjectCannedACL::private_;
  Request.bucket = BucketName;
  Request.file = FPaths::ConvertRelativePathToFull(LocalFile);
  Request.key = FPaths::Combine(KeyPrefix, ObjectName(LocalFile));
  Request.contentLength = IFileManager::Get().FileSize(LocalFile);
  return Request;
}

void UAwsRenderUploader::Complete() {
  // Keeps the broadcast to a single one; the flag is set first, so a listener that calls back in
  // finds the uploader finished.
  if (bUploadComplete) return;
  bUploadComplete = true;
  if (S3Client) S3Client->MarkAsGarbage();
  S3Client = nullptr;
  OnUploadComplete.Broadcast(UploadDirectory);
}
