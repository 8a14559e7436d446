#include "cloud/storage/AwsTransferAsyncActionBase.h"

KELVO_IMPLEMENT_CLASS(UTransferManagerConfig, "TransferManagerConfig", "/Script/KelvoCloudServices")
KELVO_IMPLEMENT_CLASS(UAwsTransferAsyncActionBase, "AwsTransferAsyncActionBase", "/Script/KelvoCloudServices")

void UTransferManagerConfig::OnErrorCallback(FConstTransferHandle Handle, ES3Error Error) {
  // The parent handles the callback before listeners hear of it; the four callbacks below keep the
  // same order.
  Super::OnErrorCallback(Handle, Error);
  OnTransferError.Broadcast(Handle, Error);
}
void UTransferManagerConfig::OnTransferInitiatedCallback(FConstTransferHandle Handle) {
  Super::OnTransferInitiatedCallback(Handle);
  OnTransferInitiated.Broadcast(Handle);
}
void UTransferManagerConfig::OnTransferStatusUpdatedCallback(FConstTransferHandle Handle) {
  Super::OnTransferStatusUpdatedCallback(Handle);
  OnTransferStatusUpdated.Broadcast(Handle);
}
void UTransferManagerConfig::OnDownloadProgressCallback(FConstTransferHandle Handle) {
  Super::OnDownloadProgressCallback(Handle);
  OnDownloadProgress.Broadcast(Handle);
}
void UTransferManagerConfig::OnUploadProgressCallback(FConstTransferHandle Handle) {
  Super::OnUploadProgressCallback(Handle);
  OnUploadProgress.Broadcast(Handle);
}

void UAwsTransferAsyncActionBase::RegisterFunctions(UClass& Class) {
  // These strings must equal the names bound in CreateTransferManager. The pointers refer to
  // virtual methods, so a call through them reaches a subclass's override.
  Class.AddMemberFunction("OnUploadProgress", &UAwsTransferAsyncActionBase::OnUploadProgress);
  Class.AddMemberFunction("OnDownloadProgress", &UAwsTransferAsyncActionBase::OnDownloadProgress);
  Class.AddMemberFunction("OnTransferStatusUpdated", &UAwsTransferAsyncActionBase::OnTransferStatusUpdated);
  Class.AddMemberFunction("OnTransferInitiated", &UAwsTransferAsyncActionBase::OnTransferInitiated);
  Class.AddMemberFunction("OnTransferError", &UAwsTransferAsyncActionBase::OnTransferError);
}

void UAwsTransferAsyncActionBase::Activate() {
  Super::Activate();
  CreateTransferManager();
}

void UAwsTransferAsyncActionBase::CreateTransferManager() {
  if (!S3Client) return;
  TransferManagerConfig = NewObject<UTransferManagerConfig>(this);
  TransferManagerConfig->s3Client = S3Client;
  TransferManagerConfig->putObjectTemplate = GetPutObjectTemplate();
  TransferManagerConfig->getObjectTemplate = GetGetObjectTemplate();
  TransferManagerConfig->createMultipartUploadTemplate = GetCreateMultipartUploadTemplate();
  TransferManagerConfig->uploadPartTemplate = {};
  TransferManagerConfig->maxThreadExecutor = 4;
  // Typed and weak: the handlers are virtual, so a subclass's override is the
  // one called, and a dead action is never reached.
  UTransferManagerConfig& Config = *TransferManagerConfig;
  Config.OnUploadProgress.AddUObject(this, &UAwsTransferAsyncActionBase::OnUploadProgress);
  Config.OnDownloadProgress.AddUObject(this, &UAwsTransferAsyncActionBase::OnDownloadProgress);
  Config.OnTransferStatusUpdated.AddUObject(this, &UAwsTransferAsyncActionBase::OnTransferStatusUpdated);
  Config.OnTransferInitiated.AddUObject(this, &UAwsTransferAsyncActionBase::OnTransferInitiated);
  Config.OnTransferError.AddUObject(this, &UAwsTransferAsyncActionBase::OnTransferError);
  TransferManagerObject = UTransferManagerObject::CreateTransferManagerObject(TransferManagerConfig);
}

FPutObjectRequest UAwsTransferAsyncActionBase::GetPutObjectTemplate() const {
  FPutObjectRequest Request;
  Request.ACL = EAWSObjectCannedACL::private_;
  return Request;
}

FGetObjectRequest UAwsTransferAsyncActionBase::GetGetObjectTemplate() const {
  FGetObjectRequest Request;
  // Only the bucket is preset; the key differs with each download.
  Request.bucket = BucketName;
  return Request;
}

FCreateMultipartUploadRequest UAwsTransferAsyncActionBase::GetCreateMultipartUploadTemplate() const {
  FCreateMultipartUploadRequest Request;
  Request.ACL = EAWSObjectCannedACL::private_;
  return Request;
}

void UAwsTransferAsyncActionBase::SetReadyToDestroy() {
  Super::SetReadyToDestroy();
  // From here on the action has no manager, so no new transfer can be started through it.
  TransferManagerObject = nullptr;
  TransferManagerConfig = nullptr;
}
