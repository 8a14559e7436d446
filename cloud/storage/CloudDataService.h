#pragma once
// UCloudDataService: an abstract data service the content may construct;
// UAwsDataService implements it on the S3 kit with a head-bucket, a
// list-buckets and a list-objects request, each guarded by a busy flag that
// its callback clears. Results stay in the object. UKelvoCloudServiceFactory
// is an empty class registered beside them.

#include <vector>

#include "engine/s3/S3ClientObject.h"

class UCloudDataService : public UObject {
  KELVO_CLASS(UCloudDataService, UObject)

 public:
  // The five operations, by name for the content; each call goes to the
  // object's own class.
  static void RegisterFunctions(UClass& Class);

  virtual void Connect() {}
  virtual std::vector<FString> GetItemNames() { return {}; }
  virtual std::vector<FString> RequestBucketList() { return {}; }
  virtual FString GetText() { return {}; }
  virtual void RequestObjectList() {}
};

class UAwsDataService : public UCloudDataService {
  KELVO_CLASS(UAwsDataService, UCloudDataService)

 public:
  void Connect() override;
  std::vector<FString> GetItemNames() override { return {"A", "B", "C"}; }
  std::vector<FString> RequestBucketList() override;
  void RequestObjectList() override;

  // The latent callbacks, by name as the requests' completions are named.
  static void RegisterFunctions(UClass& Class);

  bool IsHeadBucketBusy() const { return bHeadBucketBusy; }
  bool IsListBucketsBusy() const { return bListBucketsBusy; }
  bool IsListObjectsBusy() const { return bListObjectsBusy; }
  bool DidHeadBucketSucceed() const { return bHeadBucketSuccess; }
  const FString& GetHeadBucketMessage() const { return HeadBucketMessage; }
  const FListBucketsResult& GetListBucketsResult() const { return ListBucketsResult; }
  bool DidListBucketsSucceed() const { return bListBucketsSuccess; }
  const FString& GetListBucketsMessage() const { return ListBucketsMessage; }
  const FListObjectsResult& GetListObjectsResult() const { return ListObjectsResult; }
  bool DidListObjectsSucceed() const { return bListObjectsSuccess; }
  const FString& GetListObjectsMessage() const { return ListObjectsMessage; }
  const US3ClientObject* GetClient() const { return S3Client; }

 protected:
  void OnHeadBucketComplete() { bHeadBucketBusy = false; }
  void OnListBucketsComplete() { bListBucketsBusy = false; }
  void OnListObjectsComplete() { bListObjectsBusy = false; }

 private:
  bool bHeadBucketSuccess = false;
  ES3Error HeadBucketError = ES3Error::NONE;
  FString HeadBucketMessage;
  bool bListBucketsSuccess = false;
  ES3Error ListBucketsError = ES3Error::NONE;
  FString ListBucketsMessage;
  bool bListObjectsSuccess = false;
  ES3Error ListObjectsError = ES3Error::NONE;
  FString ListObjectsMessage;
  FHeadBucketRequest HeadBucketRequest;
  FListBucketsResult ListBucketsResult;
  FListObjectsResult ListObjectsResult;
  US3ClientObject* S3Client = nullptr;
  FString ContentBucket;
  bool bHeadBucketBusy = false;
  bool bListBucketsBusy = false;
  bool bListObjectsBusy = false;
};

class UKelvoCloudServiceFactory : public UObject {
  KELVO_CLASS(UKelvoCloudServiceFactory, UObject)
};
