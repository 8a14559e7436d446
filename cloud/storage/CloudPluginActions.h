/*
 * Declares one async action for each job on content packs: listing, downloading and uninstalling.
 * Each follows the same pattern: a static factory makes the object, the caller binds its
 * delegates, and Activate is the separate step that follows. Outcomes come back through delegates
 * that carry a single string, so everything a listener learns has to fit in that text.
 */
#pragma once
// The content-pack actions: UGetCloudPluginsAsyncActions lists the pak files
// on offer in the content bucket, UPluginDownloadAsyncAction downloads one
// into the project's "Content/Paks/" with progress, and
// UUninstallPluginAsyncAction deletes a local pak file. Mounting a pak is
// not done here.

#include "cloud/storage/AwsTransferAsyncActionBase.h"
#include "engine/delegates/Delegates.h"

using FCloudPluginListOutputPin = TDynamicMulticastDelegate<FString>;

// The trailing slash is part of the value, so a pack name can be appended to it as it stands.
inline constexpr const char* kCloudPluginPrefix = "dlc/2022.2_PAKS/General/";

class UGetCloudPluginsAsyncActions : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UGetCloudPluginsAsyncActions, UBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);
  static UGetCloudPluginsAsyncActions* GetCloudPluginsList(UObject* InWorldContext);

  FCloudPluginListOutputPin FoundDlc;
  FCloudPluginListOutputPin Complete;
  FCloudPluginListOutputPin Failure;

  void Activate() override;
  void SetReadyToDestroy() override;

 protected:
  // Takes no arguments, so the outcome of the request has to reach it through the private members
  // below.
  void OnListObjectsComplete();

 private:
  US3ClientObject* S3Client = nullptr;
  // Weak, so a pending listing does not keep this object alive; it can turn null before the reply
  // arrives.
  TWeakObjectPtr<UObject> WorldContext;
  FListObjectsRequest ListRequest;
  // Starts false, so a listing that has had no reply cannot be read as a success.
  bool bSuccess = false;
  ES3Error ErrorType = ES3Error::NONE;
  FString ErrorMessage;
  FListObjectsResult ListResult;
};

class UPluginDownloadAsyncAction : public UAwsTransferAsyncActionBase {
  KELVO_CLASS(UPluginDownloadAsyncAction, UAwsTransferAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);
  static UPluginDownloadAsyncAction* DownloadCloudPlugin(UObject* WorldContextObj, const FString& DlcName);

  FCloudPluginListOutputPin Success;
  FCloudPluginListOutputPin Failure;
  FCloudPluginListOutputPin DownloadProgress;

  void Activate() override;
  void OnDownloadProgress(FConstTransferHandle TransferHandle) override;
  UTransferHandle* GetDownloadHandler() const { return DownloadHandler; }

  // "0.0", "0.5", "1.0": at most six fractional digits, at least one.
  static FString ProgressText(float Progress);

 protected:
  void OnDownloadObjectComplete();

 private:
  // Null at first, and GetDownloadHandler hands that null on to its caller.
  UTransferHandle* DownloadHandler = nullptr;
  FString DlcName;
};

class UUninstallPluginAsyncAction : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UUninstallPluginAsyncAction, UBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);
  static UUninstallPluginAsyncAction* UninstallPluginAsyncAction(const FString& DlcName);

  FCloudPluginListOutputPin Success;
  FCloudPluginListOutputPin Failure;

  void Activate() override;

 private:
  FString DlcName;
};
