/*
 * Uploads one local file with a single S3 put, using the file's place below the user's model
 * folder as its object key. The factory fills the action, Activate checks it and starts the put,
 * and the completion handler records the outcome. Each way out goes through Finish, so a caller
 * waiting on Complete hears back even when nothing was sent.
 */
#include "cloud/storage/AwsAsyncColorwayUpload.h"

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "cloud/storage/StorageKeys.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameInstance.h"

KELVO_IMPLEMENT_CLASS(UAwsAsyncColorwayUpload, "AwsAsyncColorwayUpload", "/Script/KELVO")

void UAwsAsyncColorwayUpload::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UAwsAsyncColorwayUpload*(UObject*, const FString&, const FString&)>("UploadColorway",
                                                                                        &UploadColorway);
}

// An action is returned even when the set-up fails. Its file name then stays empty, which makes
// Activate finish at once with WasUploaded false.
UAwsAsyncColorwayUpload* UAwsAsyncColorwayUpload::UploadColorway(UObject* WorldContextObj, const FString& UserID,
                                                                 const FString& ColorwayFile) {
  UAwsAsyncColorwayUpload* Action = NewObject<UAwsAsyncColorwayUpload>();
  if (Action->InitAction(WorldContextObj, false)) {
    Action->UserId = UserID;
    Action->ColorwayFile = ColorwayFile;
  }
  return Action;
}

// With download folder /d and user u1, the file /d/u1/Models/cars/a.colorways leaves the rest
// cars/a.colorways and gets the key Users/u1/Models/cars/a.colorways. The user id must be a plain
// file name because it becomes a part of both the path and the key.
FString UAwsAsyncColorwayUpload::ColorwayKey(const FString& File) const {
  UGameInstance* Instance = RegisteredWithGameInstance.Get();
  const UKelvoCloudSubsystem* Cloud = Instance ? Instance->GetSubsystem<UKelvoCloudSubsystem>() : nullptr;
  const FString Download = Cloud ? Cloud->GetCloudDownloadDirectory() : FString();
  if (Download.empty() || !kelvo::cloud::IsPlainFileName(UserId)) return {};
  FString Models = FPaths::ConvertRelativePathToFull(FPaths::Combine(Download, UserId, "Models"));
  FPaths::CollapseRelativeDirectories(Models);
  // Both paths are made absolute and collapsed before they are compared, otherwise a ".." in the
  // file's path could pass the prefix test and still lead out of the folder.
  FString Full = FPaths::ConvertRelativePathToFull(File);
  FPaths::CollapseRelativeDirectories(Full);
  // Only a file below the folder keys itself by its place there.
  if (!Full.starts_with(Models + "/")) return {};
  const FString Rest = Full.substr(Models.size() + 1);
  if (!kelvo::cloud::IsConfinedRelativePath(Rest)) return {};
  return FPaths::Combine("Users", UserId, "Models", Rest);
}

// The key may come back empty, so the caller has to check it before sending.
FPutObjectRequest UAwsAsyncColorwayUpload::MakePutObjectRequest() const {
  FPutObjectRequest Request;
  Request.file = FPaths::ConvertRelativePathToFull(ColorwayFile);
  Request.ACL = EAWSObjectCannedACL::private_;
  Request.bucket = BucketName;
  Request.key = ColorwayKey(ColorwayFile);
  Request.contentLength = IFileManager::Get().FileSize(Request.file);
  return Request;
}

void UAwsAsyncColorwayUpload::Activate() {
  // This must come first, as it makes the S3 client tested below.
  Super::Activate();
  if (!HasLiveWorldContext() || !S3Client || ColorwayFile.empty() || !FPaths::FileExists(ColorwayFile)) return Finish();
  const FPutObjectRequest Request = MakePutObjectRequest();
  if (Request.key.empty()) {
    KELVO_LOG(LogKelvoCloud, Error, "A colourway file outside the cloud model folder is not uploaded");
    return Finish();
  }
  S3Client->PutObject(WorldContext.Get(), bRequestSucceeded, Request, PutObjectResult, ErrorType, ErrorMessage,
                      FS3Completion::Of(this, &UAwsAsyncColorwayUpload::OnUploadColorwayComplete));
}

void UAwsAsyncColorwayUpload::OnUploadColorwayComplete() {
  // Set before Finish, so that listeners of Complete already read the right answer from
  // WasUploaded.
  bUploaded = bRequestSucceeded;
  if (!bUploaded) KELVO_LOG(LogKelvoCloud, Error, "The colourway file was not uploaded: %s", ErrorMessage.c_str());
  Finish();
}

void UAwsAsyncColorwayUpload::Finish() {
  // Listeners run before the action is released, while its results can still be read.
  Complete.Broadcast();
  SetReadyToDestroy();
}
