#include "cloud/storage/CloudModelListAsyncAction.h"

#include "cloud/storage/StorageKeys.h"

KELVO_IMPLEMENT_CLASS(UCloudModelListAsyncAction, "CloudModelListAsyncAction", "/Script/KelvoCloudServices")

void UCloudModelListAsyncAction::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UCloudModelListAsyncAction*(UObject*, const FString&, const FString&, const FString&,
                                                const FString&)>("GetCloudModelList", &GetCloudModelList);
}

UCloudModelListAsyncAction* UCloudModelListAsyncAction::GetCloudModelList(UObject* WorldContextObj,
                                                                          const FString& UserID,
                                                                          const FString& ListObjectsPrefix,
                                                                          const FString& ListObjectsDelimiter,
                                                                          const FString& InSupportedExtensions) {
  UCloudModelListAsyncAction* Action = NewObject<UCloudModelListAsyncAction>();
  if (!Action->InitAction(WorldContextObj, false)) return Action;
  Action->Delimiter = ListObjectsDelimiter;
  Action->UserId = UserID;
  Action->SupportedExtensions = InSupportedExtensions;
  FString Folder = ListObjectsPrefix;
  if (Folder.ends_with('/')) Folder.pop_back();
  // The user id and the folder become key segments: neither may reach another user's models.
  if (!kelvo::cloud::IsPlainFileName(UserID) || (!Folder.empty() && !kelvo::cloud::IsConfinedRelativePath(Folder)))
    return Action;
  Action->ModelsRoot = "Users/" + UserID + "/Models/";
  Action->ListPrefix = Action->ModelsRoot + ListObjectsPrefix;
  if (!Action->ListPrefix.ends_with('/')) Action->ListPrefix += '/';
  return Action;
}

void UCloudModelListAsyncAction::Activate() {
  Super::Activate();
  if (!HasLiveWorldContext() || !S3Client) {
    Failure.Broadcast("UCloudModelListAsyncAction::Activate - Invalid S3client");
    SetReadyToDestroy();
    return;
  }
  if (ListPrefix.empty()) {
    Failure.Broadcast("The user id or the folder of the model list is not a plain name");
    SetReadyToDestroy();
    return;
  }
  FListObjectsV2Request Request;
  Request.bucket = BucketName;
  Request.prefix = ListPrefix;
  Request.delimiter = Delimiter;
  S3Client->ListObjectsV2(WorldContext.Get(), bSuccess, Request, ListResult, ErrorType, ErrorMessage,
                          FS3Completion::Of(this, &UCloudModelListAsyncAction::OnListObjectsComplete));
}

void UCloudModelListAsyncAction::OnListObjectsComplete() {
  if (!bSuccess) {
    Failure.Broadcast("Failed to list objects in bucket: " + BucketName + " With Error Message: " + ErrorMessage);
    SetReadyToDestroy();
    return;
  }
  for (const FCommonPrefix& Prefix : ListResult.commonPrefixes) {
    if (!Prefix.prefix.starts_with(ListPrefix)) continue;
    // Folder names are relative to the listed folder: Users/u1/Models/cars/old/ is reported as
    // "old".
    FString Name = Prefix.prefix.substr(ListPrefix.size());
    if (Name.ends_with('/')) Name.pop_back();
    if (!Name.empty()) FoundFolder.Broadcast(Name);
  }
  for (const FS3Object& Object : ListResult.contents) {
    if (!Object.key.starts_with(ModelsRoot)) continue;
    // Models, unlike folders, are named from the root of the model area, so
    // Users/u1/Models/cars/a.glb is reported as "cars/a.glb".
    const FString Relative = Object.key.substr(ModelsRoot.size());
    const std::size_t Dot = Relative.rfind('.');
    if (Dot == FString::npos || Dot + 1 >= Relative.size()) continue;
    // The semicolon forces a match on the whole end of an extension: "a.GLB" becomes ".glb;",
    // found in ".gltf;.glb;", while ".gl;" is not. The last extension in the caller's list
    // therefore needs its semicolon too.
    const FString Needle = kelvo::str::ToLower(Relative.substr(Dot) + ";");
    if (kelvo::str::ToLower(SupportedExtensions).find(Needle) != FString::npos) FoundModel.Broadcast(Relative);
  }
  // Fires after the last item, and also when nothing was found.
  Complete.Broadcast(FString());
  SetReadyToDestroy();
}
