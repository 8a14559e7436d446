#include "cloud/paks/AsyncPakDownloader.h"

#include <span>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/http/HttpModule.h"

KELVO_IMPLEMENT_CLASS(UAsyncPakDownloader, "AsyncPakDownloader", "/Script/PakLoader")

void UAsyncPakDownloader::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UAsyncPakDownloader*(UObject*, FString, FString)>(
      "DownloadPak",
      [](UObject*, FString FromURL, FString ToPath) { return DownloadPak(std::move(FromURL), std::move(ToPath)); });
}

FString UAsyncPakDownloader::ResolveSavePath(const FString& URL, const FString& SavePath) {
  if (SavePath.size() < 2 || !FPaths::GetCleanFilename(SavePath).empty()) return SavePath;
  // The URL's last path element, without query or fragment.
  FString Name = FPaths::GetCleanFilename(URL.substr(0, URL.find_first_of("?#")));
  // A name that would climb out of the folder is no file name.
  if (Name.empty() || Name == "." || Name == "..") return SavePath;
  return FPaths::Combine(SavePath, Name);
}

UAsyncPakDownloader* UAsyncPakDownloader::DownloadPak(FString URL, FString SavePath) {
  auto* Action = NewObject<UAsyncPakDownloader>(GetTransientPackage());
  Action->AddToRoot();
  Action->SavePath = ResolveSavePath(URL, SavePath);
  Action->Request = FHttpModule::Get().CreateRequest();
  Action->Request->OnProcessRequestComplete().BindUObject(Action, &UAsyncPakDownloader::HandleComplete);
  Action->Request->OnRequestProgress().BindUObject(Action, &UAsyncPakDownloader::HandleProgress);
  Action->Request->SetURL(std::move(URL));
  Action->Request->SetVerb("GET");
  Action->Request->ProcessRequest();
  return Action;
}

void UAsyncPakDownloader::HandleProgress(FHttpRequestPtr InRequest, uint64, uint64 BytesReceived) {
  if (!InRequest) return;
  OnProgress.Broadcast(0, 0, FString(), static_cast<int64>(BytesReceived));
}

void UAsyncPakDownloader::HandleComplete(FHttpRequestPtr, FHttpResponsePtr Response, bool bSucceeded) {
  RemoveFromRoot();
  Request.reset();
  const int32 Status = Response ? Response->GetResponseCode() : 0;
  if (bSucceeded && Response && Status == 200 && !Response->GetContentAsString().empty()) {
    const FString& Body = Response->GetContentAsString();
    const std::span<const uint8> Bytes(reinterpret_cast<const uint8*>(Body.data()), Body.size());
    // The write replaces the file in one step, so a failed one keeps the old file.
    if (FFileHelper::SaveArrayToFile(Bytes, SavePath)) {
      OnSuccess.Broadcast(Status, static_cast<int64>(Body.size()), SavePath, 0);
      return;
    }
  }
  OnFail.Broadcast(Status, 0, FString(), 0);
}
