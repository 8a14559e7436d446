#pragma once
// A callback target of the storage tests: holds the outputs of one call and
// counts its latent callbacks and its typed completions.

#include "engine/object/Object.h"
#include "engine/s3/S3Types.h"

class US3TestTarget : public UObject {
  KELVO_CLASS(US3TestTarget, UObject)

 public:
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<void(UObject*)>("OnDone", [](UObject* Self) { ++static_cast<US3TestTarget*>(Self)->Calls; });
  }

  void OnTyped() { ++TypedCalls; }

  int Calls = 0;
  int TypedCalls = 0;
  bool bSuccess = false;
  ES3Error Error = ES3Error::NONE;
  FString Message;
  FListObjectsResult Listing;
  FListObjectsV2Result ListingV2;
  FGetObjectResult Got;
  FPutObjectResult Put;
  FListBucketsResult Buckets;
};
