#pragma once
// Bases of the asynchronous zip nodes: each node owns one worker that nobody
// else sees, made inside the node so that it goes with it.

#include "cloud/zip/Unzipper.h"
#include "cloud/zip/Zipper.h"
#include "engine/framework/BlueprintAsyncActionBase.h"

// (entry path, disk path or archive path, files so far, files in the run)
using FOnZipEvent = TDynamicMulticastDelegate<FString, FString, int64, int64>;
using FOnUnzipArchiveEvent = TDynamicMulticastDelegate<FString, FString, int64, int64>;

class UZipAsyncBase : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UZipAsyncBase, UBlueprintAsyncActionBase)

 public:
  void PostInitProperties() override;
  UZipper* GetZipper() const { return Zipper; }

 protected:
  UZipper* Zipper = nullptr;
};

class UUnzipAsyncBase : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UUnzipAsyncBase, UBlueprintAsyncActionBase)

 public:
  void PostInitProperties() override;
  UUnzipper* GetUnzipper() const { return Unzipper; }

 protected:
  UUnzipper* Unzipper = nullptr;
};
