#pragma once
// UCloudModelListAsyncAction: lists one folder of the user's model area in
// the user-data bucket and reports its sub-folders and the models whose
// extension the caller supports (".gltf;.glb;" form), then Complete.

#include "cloud/storage/AwsAsyncActionBase.h"
#include "engine/delegates/Delegates.h"

using FCloudModelListOutputPin = TDynamicMulticastDelegate<FString>;

class UCloudModelListAsyncAction : public UAwsAsyncActionBase {
  KELVO_CLASS(UCloudModelListAsyncAction, UAwsAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  static UCloudModelListAsyncAction* GetCloudModelList(UObject* WorldContextObj, const FString& UserID,
                                                       const FString& ListObjectsPrefix,
                                                       const FString& ListObjectsDelimiter,
                                                       const FString& SupportedExtensions);

  FCloudModelListOutputPin Complete;
  FCloudModelListOutputPin FoundFolder;
  FCloudModelListOutputPin FoundModel;
  FCloudModelListOutputPin Failure;

  void Activate() override;
  const FString& GetListPrefix() const { return ListPrefix; }

 protected:
  void OnListObjectsComplete();

 private:
  bool bSuccess = false;
  ES3Error ErrorType = ES3Error::NONE;
  FString ErrorMessage;
  FListObjectsV2Result ListResult;
  FString SupportedExtensions;
  FString ModelsRoot;
  FString ListPrefix;
  FString Delimiter;
};
