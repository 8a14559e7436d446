#include "cloud/storage/CloudPluginActions.h"

#include <algorithm>
#include <cstdio>

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "cloud/storage/StorageKeys.h"
#include "cloud/storage/StorageSettings.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameInstance.h"

KELVO_IMPLEMENT_CLASS(UGetCloudPluginsAsyncActions, "GetCloudPluginsAsyncActions", "/Script/KelvoCloudServices")
KELVO_IMPLEMENT_CLASS(UPluginDownloadAsyncAction, "PluginDownloadAsyncAction", "/Script/KelvoCloudServices")
KELVO_IMPLEMENT_CLASS(UUninstallPluginAsyncAction, "UninstallPluginAsyncAction", "/Script/KelvoCloudServices")

namespace {

// Callers append names directly and use the result as a prefix test, so the final slash matters:
// without it a sibling such as Content/PaksOld would count as inside. ProjectDir has to end in a
// slash for the same reason.
FString PaksFolder() { return FPaths::ConvertRelativePathToFull(FPaths::ProjectDir()) + "Content/Paks/"; }

}  // namespace

void UGetCloudPluginsAsyncActions::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UGetCloudPluginsAsyncActions*(UObject*)>("GetCloudPluginsList", &GetCloudPluginsList);
}

UGetCloudPluginsAsyncActions* UGetCloudPluginsAsyncActions::GetCloudPluginsList(UObject* InWorldContext) {
  UGetCloudPluginsAsyncActions* Action = NewObject<UGetCloudPluginsAsyncActions>();
  Action->RegisterWithGameInstance(InWorldContext);
  // The context is kept only if registration gave a live game instance. Otherwise it stays unset
  // and Activate reports the failure, by which time the caller has had the chance to bind its
  // events.
  if (InWorldContext && Action->RegisteredWithGameInstance.IsValid()) Action->WorldContext = InWorldContext;
  return Action;
}

void UGetCloudPluginsAsyncActions::Activate() {
  if (!WorldContext.IsValid()) {
    Failure.Broadcast("UGetCloudPluginsAsyncActions::Activate() - Failed to get World");
    SetReadyToDestroy();
    return;
  }
  const FStorageSettings Settings = FStorageSettings::Load();
  S3Client = Settings.MakeClient(Settings.KitDefaultConfiguration(Settings.ContentRegion));
  if (!S3Client) {
    Failure.Broadcast("Failed to get plugins list");
    SetReadyToDestroy();
    return;
  }
  ListRequest.bucket = Settings.ContentBucket;
  ListRequest.prefix = kCloudPluginPrefix;
  S3Client->ListObjects(WorldContext.Get(), bSuccess, ListRequest, ListResult, ErrorType, ErrorMessage,
                        FS3Completion::Of(this, &UGetCloudPluginsAsyncActions::OnListObjectsComplete));
}

void UGetCloudPluginsAsyncActions::OnListObjectsComplete() {
  if (bSuccess) {
    const FString Prefix = kCloudPluginPrefix;
    for (const FS3Object& Object : ListResult.contents) {
      if (!Object.key.starts_with(Prefix)) continue;
      const FString Name = Object.key.substr(Prefix.size());
      // A key equal to the prefix, such as a folder placeholder, leaves an empty name and is not
      // reported.
      if (!Name.empty()) FoundDlc.Broadcast(Name);
    }
    // Also fires for an empty listing, so a listener can tell "no packs" from a failed request.
    Complete.Broadcast("Completed Listing Dlcs");
  } else {
    Failure.Broadcast("Failed to get plugins list");
  }
  SetReadyToDestroy();
}

void UGetCloudPluginsAsyncActions::SetReadyToDestroy() {
  Super::SetReadyToDestroy();
  // The null test covers the paths on which no client was made, as well as a repeated call.
  if (S3Client) S3Client->MarkAsGarbage();
  S3Client = nullptr;
}

void UPluginDownloadAsyncAction::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UPluginDownloadAsyncAction*(UObject*, const FString&)>("DownloadCloudPlugin", &DownloadCloudPlugin);
}

UPluginDownloadAsyncAction* UPluginDownloadAsyncAction::DownloadCloudPlugin(UObject* WorldContextObj,
                                                                            const FString& InDlcName) {
  UPluginDownloadAsyncAction* Action = NewObject<UPluginDownloadAsyncAction>();
  if (Action->InitAction(WorldContextObj, true)) Action->DlcName = InDlcName;
  return Action;
}

void UPluginDownloadAsyncAction::Activate() {
  Super::Activate();
  // A name from the bucket may hold sub-folders, never a way out of the pak folder.
  if (!HasLiveWorldContext() || !TransferManagerObject || !kelvo::cloud::IsConfinedRelativePath(DlcName)) {
    Failure.Broadcast(FString());
    SetReadyToDestroy();
    return;
  }
  DownloadHandler = TransferManagerObject->DownloadFile(
      WorldContext.Get(), BucketName, kCloudPluginPrefix + DlcName, PaksFolder() + DlcName, {},
      FS3Completion::Of(this, &UPluginDownloadAsyncAction::OnDownloadObjectComplete));
  if (UGameInstance* Instance = RegisteredWithGameInstance.Get())
    if (auto* Cloud = Instance->GetSubsystem<UKelvoCloudSubsystem>(); Cloud && DownloadHandler)
      Cloud->DlcHandlerList.push_back(DownloadHandler);
}

FString UPluginDownloadAsyncAction::ProgressText(float Progress) {
  // Six decimals are printed, then trailing zeros are dropped except one right after the point:
  // 0.5 goes from "0.500000" to "0.5", and 1 ends as "1.0".
  FString Text = kelvo::str::Printf("%.6f", static_cast<double>(Progress));
  while (Text.size() > 1 && Text.back() == '0' && Text[Text.size() - 2] != '.') Text.pop_back();
  return Text;
}

void UPluginDownloadAsyncAction::OnDownloadProgress(FConstTransferHandle TransferHandle) {
  // Progress is a fraction, not a percentage: 3 of 4 bytes give 0.75. A total of zero yields 0
  // instead of a division by zero.
  const float Progress = TransferHandle.BytesTotalSize == 0 ? 0.0f
                                                            : static_cast<float>(TransferHandle.BytesTransferred) /
                                                                  static_cast<float>(TransferHandle.BytesTotalSize);
  DownloadProgress.Broadcast(ProgressText(Progress));
}

void UPluginDownloadAsyncAction::OnDownloadObjectComplete() {
  // The handle leaves the list before any event fires, so a listener does not find a finished
  // transfer there.
  if (UGameInstance* Instance = RegisteredWithGameInstance.Get())
    if (auto* Cloud = Instance->GetSubsystem<UKelvoCloudSubsystem>())
      std::erase(Cloud->DlcHandlerList, DownloadHandler);
  // A cancelled or failed transfer is no success.
  if (DownloadHandler && DownloadHandler->GetStatus() == ETransferStatus::COMPLETED) {
    Success.Broadcast("Success");
  } else {
    // The handle is null if the transfer never started, and the message is then empty.
    const FString Why = DownloadHandler ? DownloadHandler->GetState().LastErrorMessage : FString();
    KELVO_LOG(LogKelvoCloud, Error, "The content pack was not downloaded: %s", Why.c_str());
    Failure.Broadcast(Why);
  }
  SetReadyToDestroy();
}

void UUninstallPluginAsyncAction::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UUninstallPluginAsyncAction*(const FString&)>("UninstallPluginAsyncAction",
                                                                  &UninstallPluginAsyncAction);
}

// Needs no world context, because Activate works only on the file system.
UUninstallPluginAsyncAction* UUninstallPluginAsyncAction::UninstallPluginAsyncAction(const FString& InDlcName) {
  UUninstallPluginAsyncAction* Action = NewObject<UUninstallPluginAsyncAction>();
  Action->DlcName = InDlcName;
  return Action;
}

void UUninstallPluginAsyncAction::Activate() {
  // Only a pak file below the project's pak folder is deleted.
  const FString Folder = PaksFolder();
  FString Full = FPaths::ConvertRelativePathToFull(DlcName);
  // Must precede the prefix test: with the folder /g/Content/Paks/, the path
  // /g/Content/Paks/../a.pak would pass as text, but it collapses to /g/Content/a.pak and is
  // refused.
  FPaths::CollapseRelativeDirectories(Full);
  // The order of the two tests matters, since substr throws when the path is shorter than the
  // folder; starts_with rules that out first.
  const bool bInside = Full.starts_with(Folder) && kelvo::cloud::IsConfinedRelativePath(Full.substr(Folder.size()));
  // Delete stands last in the chain, so an empty name, an outside path or a missing file never
  // reaches it.
  const bool bDeleted =
      !DlcName.empty() && bInside && FPaths::FileExists(Full) && IFileManager::Get().Delete(Full, false, false, false);
  if (bDeleted) {
    Success.Broadcast("Delete successful.");
  } else {
    // One message covers a refused name, a missing file and a delete that failed.
    Failure.Broadcast("Delete failed.");
  }
  SetReadyToDestroy();
}
