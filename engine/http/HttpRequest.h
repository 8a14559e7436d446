#pragma once
// FHttpRequest: one HTTP request, made by FHttpModule::CreateRequest and used
// on the game thread. Its completion and progress delegates fire on the game
// thread, from the engine loop's tick (FGameThreadQueue).
//
//   FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
//   Request->SetURL("https://example.test/auth/me");
//   Request->SetVerb("POST");
//   Request->SetHeader("Content-Type", "application/json");
//   Request->SetContentAsString("{}");
//   Request->OnProcessRequestComplete().BindUObject(this, &UMyAction::OnDone);
//   Request->ProcessRequest();
//
// The completion fires exactly once per ProcessRequest: with the response and
// true when a whole reply arrived (whatever its status code), with no
// response and false otherwise (no connection, time-out, TLS refusal, cancel,
// shutdown, a request that could not start). TLS certificates are always
// verified; redirects are not followed; only http and https are spoken.

#include <memory>

#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/delegates/Delegates.h"
#include "engine/http/HttpResponse.h"
#include "engine/http/HttpTransfer.h"

class FHttpRequest;
using FHttpRequestPtr = std::shared_ptr<FHttpRequest>;

enum class EHttpRequestStatus : uint8 { NotStarted, Processing, Failed, Succeeded };

const char* LexToString(EHttpRequestStatus Status) noexcept;

class FHttpRequest : public std::enable_shared_from_this<FHttpRequest> {
 public:
  using FOnProcessRequestComplete = TDelegate<void(FHttpRequestPtr, FHttpResponsePtr, bool)>;
  // Bytes sent and received so far.
  using FOnRequestProgress = TDelegate<void(FHttpRequestPtr, uint64, uint64)>;

  // Use FHttpModule::CreateRequest, which applies the module's defaults.
  FHttpRequest() = default;
  ~FHttpRequest();
  FHttpRequest(const FHttpRequest&) = delete;
  FHttpRequest& operator=(const FHttpRequest&) = delete;

  void SetURL(FString InUrl) { Url = std::move(InUrl); }
  // Upper-case token such as "GET" (the default), "POST", "PUT", "DELETE".
  void SetVerb(FString InVerb) { Verb = std::move(InVerb); }
  // Replaces a header of the same name in any letter case.
  void SetHeader(const FString& Name, FString Value) { Headers.Add(Name, std::move(Value)); }
  void SetContentAsString(FString Text) { Content = std::move(Text); }

  // Seconds; 0 leaves libcurl's own limit (connect) or none (stall, total).
  void SetConnectTimeout(double Seconds) { ConnectTimeoutSeconds = Seconds; }
  // The transfer fails when no byte moves for this long.
  void SetStallTimeout(double Seconds) { StallTimeoutSeconds = Seconds; }
  void SetTimeout(double Seconds) { TotalTimeoutSeconds = Seconds; }
  // A PEM bundle of the authorities to trust instead of the system's.
  void SetCaFile(FString Path) { CaFile = std::move(Path); }
  // Replies larger than this (headers and body) fail; 0 means no limit.
  void SetMaxResponseBytes(uint64 Bytes) { MaxResponseBytes = Bytes; }

  const FString& GetURL() const noexcept { return Url; }
  const FString& GetVerb() const noexcept { return Verb; }
  FString GetHeader(const FString& Name) const { return Headers.FindRef(Name); }
  const TMap<FString, FString>& GetAllHeaders() const noexcept { return Headers; }
  const FString& GetContentAsString() const noexcept { return Content; }
  double GetConnectTimeout() const noexcept { return ConnectTimeoutSeconds; }
  double GetStallTimeout() const noexcept { return StallTimeoutSeconds; }
  const FString& GetCaFile() const noexcept { return CaFile; }

  FOnProcessRequestComplete& OnProcessRequestComplete() { return OnComplete; }
  FOnRequestProgress& OnRequestProgress() { return OnProgress; }

  // Starts the request. False when it cannot start (bad URL, verb or header,
  // or already in flight); the completion then still fires, as a failure,
  // on the game thread (except for a request already in flight).
  bool ProcessRequest();
  // Stops a request in flight; its completion fires as a failure with the
  // reason Cancelled. Nothing happens for a request that is not in flight.
  void CancelRequest();

  EHttpRequestStatus GetStatus() const noexcept { return Status; }
  // After a failure: why, and libcurl's description (no request data in it).
  EHttpFailureReason GetFailureReason() const noexcept { return FailureReason; }
  const FString& GetErrorText() const noexcept { return ErrorText; }
  // The last completion's response; null before it and after a failure.
  FHttpResponsePtr GetResponse() const { return Response; }

 private:
  // Game thread.
  void Complete(uint64 Generation, kelvo::http::FTransferResult Result);
  void ReportProgress(uint64 Generation, uint64 Sent, uint64 Received);
  // Why the request may not start, or empty.
  FString Validate() const;

  FString Url;
  FString Verb = "GET";
  TMap<FString, FString> Headers;
  FString Content;
  double ConnectTimeoutSeconds = 0;
  double StallTimeoutSeconds = 0;
  double TotalTimeoutSeconds = 0;
  FString CaFile;
  uint64 MaxResponseBytes = 0;

  FOnProcessRequestComplete OnComplete;
  FOnRequestProgress OnProgress;

  EHttpRequestStatus Status = EHttpRequestStatus::NotStarted;
  EHttpFailureReason FailureReason = EHttpFailureReason::None;
  FString ErrorText;
  FHttpResponsePtr Response;
  // Which ProcessRequest a report belongs to; reports of an earlier one are dropped.
  uint64 Generation = 0;
  // The transfer in flight, for cancelling; the worker owns it.
  std::weak_ptr<kelvo::http::FHttpTransfer> Transfer;
  bool bCancelPending = false;
};
