#pragma once
// US3ClientObject: a storage client with one key pair and one configuration.
// Each call sends one signed request (libcurl's own AWS Signature Version 4)
// on the kit's worker thread and, on the game thread, fills the caller's
// outputs and runs the completion, but only while its target is alive. The
// outputs must live as long as that target; they are normally its members.
//
//   Client->GetObject(this, bOk, Request, Result, Error, Message,
//                     FS3Completion::Of(this, &UMyDownload::OnGot));
//
// A latent action record (FLatentActionInfo::ForCallback("OnGot", this))
// names the function instead, for callers that only have a name.

#include "engine/object/Object.h"
#include "engine/s3/S3Completion.h"
#include "engine/s3/S3Types.h"

namespace kelvo::s3 {
struct FS3Transfer;
}

class US3ClientObject : public UObject {
  KELVO_CLASS(US3ClientObject, UObject)

 public:
  // A client, or null when the configuration cannot be used (an unusable
  // region or endpoint, an empty key pair). Not logged: it holds the secret.
  static US3ClientObject* CreateS3Object(const FAWSCredentials& Credentials, const FAWSClientConfiguration& Config,
                                         EAWSPayloadSigningPolicy SignPayloads, bool bUseVirtualAddressing,
                                         EAWSUSEast1RegionalEndpointOption USEast1RegionalEndpointOption);

  void ListObjects(UObject* WorldContextObject, bool& bSuccess, const FListObjectsRequest& Request,
                   FListObjectsResult& Result, ES3Error& ErrorType, FString& ErrorMessage, FS3Completion Completion);
  void ListObjectsV2(UObject* WorldContextObject, bool& bSuccess, const FListObjectsV2Request& Request,
                     FListObjectsV2Result& Result, ES3Error& ErrorType, FString& ErrorMessage,
                     FS3Completion Completion);
  // Writes the object to a private file of the kit's own and names it in
  // Result.body; nothing is left behind when the get fails.
  void GetObject(UObject* WorldContextObject, bool& bSuccess, const FGetObjectRequest& Request,
                 FGetObjectResult& Result, ES3Error& ErrorType, FString& ErrorMessage, FS3Completion Completion);
  void PutObject(UObject* WorldContextObject, bool& bSuccess, const FPutObjectRequest& Request,
                 FPutObjectResult& Result, ES3Error& ErrorType, FString& ErrorMessage, FS3Completion Completion);
  void HeadBucket(UObject* WorldContextObject, bool& bSuccess, const FHeadBucketRequest& Request, ES3Error& ErrorType,
                  FString& ErrorMessage, FS3Completion Completion);
  void ListBuckets(UObject* WorldContextObject, bool& bSuccess, FListBucketsResult& Result, ES3Error& ErrorType,
                   FString& ErrorMessage, FS3Completion Completion);

  const FAWSClientConfiguration& GetConfiguration() const noexcept { return Config; }
  bool UsesVirtualAddressing() const noexcept { return bVirtualAddressing; }

  // For the transfer manager: a transfer of this client's settings to `Url`,
  // or null with `Error` set when the address cannot be made.
  std::shared_ptr<kelvo::s3::FS3Transfer> MakeTransfer(const FString& Method, const FString& Bucket, const FString& Key,
                                                       const std::vector<std::pair<FString, FString>>& Query,
                                                       FString& Error) const;

 private:
  FAWSCredentials Credentials;
  FAWSClientConfiguration Config;
  bool bVirtualAddressing = true;
};
