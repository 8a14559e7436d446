#pragma once
// UKelvoRender: sends a zipped cloud job package to the render service in a
// fixed chain of five requests: create a job collection, create a job in it,
// get the job's link (opened in the browser), upload the zip in chunks of at
// most 8,000,000 bytes (one request each, one at a time), release the job.
// Every request but the first is a multipart form; every URL ends with the
// render service key, which nothing shown or logged carries.
//
// Refused or failed steps end the chain with OnFailure; nothing is retried.
// The zip is read whole before the first request: one that is missing,
// unreadable or of 2 GiB or more fails before anything is sent; a refused
// chunk fails without releasing the job, so that the service never renders a
// package it did not get whole.

#include <vector>

#include "engine/delegates/Delegates.h"
#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/http/HttpRequest.h"

class UKelvoSubsystem;

// CloudJobUrl, ZipLocation, Chunks, TotalChunks.
using FOnCloudRender = TDynamicMulticastDelegate<FString, FString, int32, int32>;

class UKelvoRender : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UKelvoRender, UBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  // The factory; the hub and the zip path are kept only when the action
  // registered with the hub's game instance.
  static UKelvoRender* KelvoRender(UKelvoSubsystem* InKelvoSubsystem, FString ZipFileToSend);

  FOnCloudRender OnLinkReceived;
  FOnCloudRender OnSuccess;
  FOnCloudRender OnFailure;
  FOnCloudRender OnChunkSent;

  void Activate() override;

  // Largest chunk in bytes: decimal eight million, not 8 MiB.
  static constexpr int32 ChunkSize = 8'000'000;

  const FString& GetBoundary() const { return Boundary; }
  const FString& GetCloudJobUrl() const { return CloudJobUrl; }
  int32 GetChunks() const { return Chunks; }
  int32 GetTotalChunks() const { return TotalChunks; }

 private:
  using FHandler = void (UKelvoRender::*)(FHttpRequestPtr, FHttpResponsePtr, bool);

  void CreateJob();
  void GetLink();
  void StartUpload();
  void SendNextChunk();
  void ReleaseJob();
  // A POST of a multipart body (BoundaryEnd is added here) to the path.
  void PostMultipart(const FString& Path, FString Body, FHandler Handler);
  // A POST to the path with nothing set but the verb, URL and limits.
  FHttpRequestPtr MakeRequest(const FString& Path, FHandler Handler);
  void Send(FHttpRequestPtr NewRequest);

  void OnCreateJobCollectionResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected);
  void OnCreateJobResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected);
  void OnGetLinkResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected);
  void OnChunkResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected);
  void OnReleaseResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected);
  // A reply with status 200; otherwise logs why the step failed.
  bool Accepted(const char* Step, const FHttpRequestPtr& InRequest, const FHttpResponsePtr& Response,
                bool bConnected) const;
  // The identifier a reply's body holds, or false when it cannot travel in a form field.
  bool TakeIdentifier(const char* What, const FHttpResponsePtr& Response, FString& Out) const;

  FString MakeMetadata() const;
  FString MakeFormField(const FString& Name, const FString& Value) const;

  void Broadcast(const FOnCloudRender& Event) const;
  void Fail(const FString& Why);

  TWeakObjectPtr<UKelvoSubsystem> KelvoSubsystem;
  FString JobCollectionUUID;
  FString JobID;
  FString ZipFileToSend;
  FString CloudJobUrl;
  FString Boundary;
  FString BoundaryBegin;
  FString BoundaryEnd;
  FString UploadHeader;
  std::vector<uint8> ZipData;
  int32 ZipSize = 0;
  int32 BytesSent = 0;
  int32 Chunks = 0;
  int32 TotalChunks = 0;

  // The installation's settings, read once by Activate.
  FString BaseUrl;
  FString ServiceKey;
  FString CaFile;
  bool bActivated = false;
  // Held while a request is in flight.
  FHttpRequestPtr Request;
};
