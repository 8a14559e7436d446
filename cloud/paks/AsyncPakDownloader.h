#pragma once
// UAsyncPakDownloader: fetches one file with an HTTP GET and writes the body
// to disk, reporting progress, success and failure. Only a 200 answer with a
// body counts as a download; anything else is a failure and leaves the
// destination untouched.

#include "engine/core/String.h"
#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/delegates/Delegates.h"
#include "engine/http/HttpRequest.h"

// (HTTP status, content length, path written, bytes received so far)
using FDownloadPakDelegate = TDynamicMulticastDelegate<int32, int64, const FString&, int64>;

class UAsyncPakDownloader : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UAsyncPakDownloader, UBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  // Starts the request at once; bind the events on the returned action.
  static UAsyncPakDownloader* DownloadPak(FString URL, FString SavePath);

  // The destination after a folder path got the URL's file name.
  static FString ResolveSavePath(const FString& URL, const FString& SavePath);

  const FString& GetSavePath() const { return SavePath; }

  FDownloadPakDelegate OnSuccess;
  FDownloadPakDelegate OnFail;
  FDownloadPakDelegate OnProgress;

 private:
  void HandleProgress(FHttpRequestPtr Request, uint64 BytesSent, uint64 BytesReceived);
  void HandleComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded);

  FString SavePath;
  FHttpRequestPtr Request;
};
