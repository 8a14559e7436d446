/*
 * Prepares and releases what a storage action needs to talk to the bucket. InitAction copies the
 * storage settings into members, Activate builds the client from those copies, and
 * SetReadyToDestroy lets the client go.
 */
#include "cloud/storage/AwsAsyncActionBase.h"

#include "cloud/storage/StorageSettings.h"
#include "engine/framework/GameInstance.h"

KELVO_IMPLEMENT_CLASS(UAwsAsyncActionBase, "AwsAsyncActionBase", "/Script/KelvoCloudServices")

bool UAwsAsyncActionBase::InitAction(UObject* WorldContextObj, bool bContentBucket) {
  RegisterWithGameInstance(WorldContextObj);
  // On failure the bucket and key members stay empty and no context is kept, so Activate makes no
  // client.
  if (!WorldContextObj || !RegisteredWithGameInstance.IsValid()) return false;
  WorldContext = WorldContextObj;
  const FStorageSettings Settings = FStorageSettings::Load();
  BucketName = bContentBucket ? Settings.ContentBucket : Settings.UserDataBucket;
  Region = bContentBucket ? Settings.ContentRegion : Settings.UserDataRegion;
  AccessKeyId = Settings.AccessKeyId;
  SecretKey = Settings.SecretKey;
  Endpoint = Settings.Endpoint;
  CaFile = Settings.CaFile;
  return true;
}

void UAwsAsyncActionBase::Activate() {
  if (HasLiveWorldContext()) CreateS3Client();
}

void UAwsAsyncActionBase::CreateS3Client() {
  // Uses the values kept by InitAction and does not load the settings again, so the client matches
  // the bucket chosen there.
  FStorageSettings Settings;
  Settings.AccessKeyId = AccessKeyId;
  Settings.SecretKey = SecretKey;
  Settings.Endpoint = Endpoint;
  Settings.CaFile = CaFile;
  S3Client = Settings.MakeClient(Settings.StorageActionsConfiguration(Region));
}

void UAwsAsyncActionBase::SetReadyToDestroy() {
  Super::SetReadyToDestroy();
  if (S3Client) S3Client->MarkAsGarbage();
  S3Client = nullptr;
}
