#pragma once
// UAwsAsyncColorwayUpload: puts one colourway file of a cloud model back under
// the user's model folder in the user-data bucket, under the key the model
// download reads it from. Only a file inside the user's local model folder is
// sent. Complete fires once, whatever the outcome; WasUploaded tells which.

#include "cloud/storage/AwsAsyncActionBase.h"
#include "engine/delegates/Delegates.h"

using FColorwayUploadPin = TDynamicMulticastDelegate<>;

class UAwsAsyncColorwayUpload : public UAwsAsyncActionBase {
  KELVO_CLASS(UAwsAsyncColorwayUpload, UAwsAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  static UAwsAsyncColorwayUpload* UploadColorway(UObject* WorldContextObj, const FString& UserID,
                                                 const FString& ColorwayFile);

  FColorwayUploadPin Complete;

  void Activate() override;
  bool WasUploaded() const { return bUploaded; }

  // The object key for a file, or empty when it does not lie inside the
  // user's local model folder.
  FString ColorwayKey(const FString& File) const;
  FPutObjectRequest MakePutObjectRequest() const;

 protected:
  void OnUploadColorwayComplete();

 private:
  void Finish();

  bool bRequestSucceeded = false;
  FPutObjectResult PutObjectResult;
  ES3Error ErrorType = ES3Error::NONE;
  FString ErrorMessage;
  FString ColorwayFile;
  bool bUploaded = false;
};
