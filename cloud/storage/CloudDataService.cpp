#include "cloud/storage/CloudDataService.h"

#include "cloud/storage/StorageSettings.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(UCloudDataService, "CloudDataService", "/Script/KelvoCloudServices")
KELVO_IMPLEMENT_CLASS(UAwsDataService, "AwsDataService", "/Script/KelvoCloudServices")
KELVO_IMPLEMENT_CLASS(UKelvoCloudServiceFactory, "KelvoCloudServiceFactory", "/Script/KelvoCloudServices")

void UCloudDataService::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("Connect", &UCloudDataService::Connect);
  Class.AddMemberFunction("GetItemNames", &UCloudDataService::GetItemNames);
  Class.AddMemberFunction("RequestBucketList", &UCloudDataService::RequestBucketList);
  Class.AddMemberFunction("GetText", &UCloudDataService::GetText);
  Class.AddMemberFunction("RequestObjectList", &UCloudDataService::RequestObjectList);
}

void UAwsDataService::RegisterFunctions(UClass& Class) {
  // Each name must match the one in its request: if the callback were not found, the busy flag
  // would stay set and block that kind of request.
  Class.AddMemberFunction("OnHeadBucketComplete", &UAwsDataService::OnHeadBucketComplete);
  Class.AddMemberFunction("OnListBucketsComplete", &UAwsDataService::OnListBucketsComplete);
  Class.AddMemberFunction("OnListObjectsComplete", &UAwsDataService::OnListObjectsComplete);
}

void UAwsDataService::Connect() {
  const FStorageSettings Settings = FStorageSettings::Load();
  if (S3Client) S3Client->MarkAsGarbage();
  S3Client = Settings.MakeClient(Settings.KitDefaultConfiguration(Settings.UserDataRegion));
  ContentBucket = Settings.ContentBucket;
  HeadBucketRequest = {};
  HeadBucketRequest.bucket = Settings.UserDataBucket;
  if (bHeadBucketBusy || !S3Client) return;
  bHeadBucketBusy = true;
  S3Client->HeadBucket(GetWorld(), bHeadBucketSuccess, HeadBucketRequest, HeadBucketError, HeadBucketMessage,
                       FS3Completion::Of(this, &UAwsDataService::OnHeadBucketComplete));
}

std::vector<FString> UAwsDataService::RequestBucketList() {
  if (!bListBucketsBusy && S3Client) {
    bListBucketsBusy = true;
    S3Client->ListBuckets(GetWorld(), bListBucketsSuccess, ListBucketsResult, ListBucketsError, ListBucketsMessage,
                          FS3Completion::Of(this, &UAwsDataService::OnListBucketsComplete));
  }
  return {};
}

void UAwsDataService::RequestObjectList() {
  if (bListObjectsBusy || !S3Client) return;
  bListObjectsBusy = true;
  FListObjectsRequest Request;
  Request.bucket = ContentBucket;
  S3Client->ListObjects(GetWorld(), bListObjectsSuccess, Request, ListObjectsResult, ListObjectsError,
                        ListObjectsMessage, FS3Completion::Of(this, &UAwsDataService::OnListObjectsComplete));
}
