#pragma once
// UAwsAsyncActionBase: what the storage actions share: the world context, the
// storage settings and the S3 client, made by Activate while the world
// context lives and dropped by SetReadyToDestroy.

#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/s3/S3ClientObject.h"

struct FStorageSettings;

class UAwsAsyncActionBase : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UAwsAsyncActionBase, UBlueprintAsyncActionBase)

 public:
  void Activate() override;
  void SetReadyToDestroy() override;

 protected:
  UAwsAsyncActionBase() = default;

  // The factories' set-up: registers with the context's game instance and,
  // when that took, keeps the context and fills the bucket, key pair and
  // region of the user-data (or content) bucket. False when it did not take.
  bool InitAction(UObject* WorldContextObj, bool bContentBucket);
  virtual void CreateS3Client();
  bool HasLiveWorldContext() const { return WorldContext.IsValid(); }

  US3ClientObject* S3Client = nullptr;
  TWeakObjectPtr<UObject> WorldContext;
  FString UserId;
  FString BucketName;
  FString AccessKeyId;
  FString SecretKey;
  FString Region;
  FString Endpoint;
  FString CaFile;
};
