#pragma once
// UKelvoApiBlueprintAsyncActionBase: what the account actions share. Each
// action sends one JSON request to the account web API (base URL of the
// installation + the class's endpoint) and reports through its events; a
// refused request becomes an entry of the hub's error list when the reply
// carries {"message": {"message": text}}. Subclasses supply the endpoint,
// verb, headers, body and the handling of a 200 JSON reply.

#include "cloud/account/KelvoApiTypes.h"
#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/http/HttpRequest.h"
#include "session/errors/KelvoError.h"

class UKelvoSubsystem;
class USerializer;

class UKelvoApiBlueprintAsyncActionBase : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UKelvoApiBlueprintAsyncActionBase, UBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  // Fired when the request fails in any way.
  FOnKelvoApiCallback OnFailure;

  void Activate() override;

  // The outcome of the most recent account reply of any action.
  static EKelvoApiReturnCode GetLastError() { return LastError; }
  // Why the most recent action failed, in a few words, for a run that must
  // say it (an unattended one); empty when it gave no reason. The error list
  // keeps only the service's own messages; this also names failures without
  // one (no reply, a time-out, a reply without a token).
  static const FString& GetLastFailureReason() { return LastFailureReason; }

 protected:
  UKelvoApiBlueprintAsyncActionBase() = default;

  // Stores the hub when the action registered with a game instance; the
  // factories call it.
  void InitAction(UKelvoSubsystem* InKelvoSubsystem);

  virtual EErrorType GetErrorType() const { return EErrorType::NULLERROR; }
  virtual FString GetEndpoint() const { return {}; }
  virtual EKelvoApiVerb GetVerb() const { return EKelvoApiVerb::GET; }
  virtual void SetupRequest(FHttpRequest& /*Request*/) {}
  virtual void WriteRequestBody(USerializer* /*Serializer*/) {}
  // A 200 reply whose body is JSON. Success means the subclass has fired its
  // events and ends the action itself.
  virtual EKelvoApiReturnCode HandleResponse(USerializer* /*Serializer*/) { return EKelvoApiReturnCode::Success; }

  // A JSON request to the base URL + Endpoint, carrying the installation's
  // CA file. Null when the base URL is refused: an error entry of the class's
  // type says why, and nothing is sent.
  FHttpRequestPtr MakeRequest(const FString& Endpoint, EKelvoApiVerb Verb);
  // The reply's "message"."message" into the error list, when both are there.
  void AddErrorFromReply(const USerializer& Reply);
  void AddError(const FString& Message);
  // After a request that got no reply: why (a time-out, a refused connection).
  static void NoteNoReply(const FHttpRequest* FailedRequest);
  // OnFailure, then the action ends.
  void Fail();

  TWeakObjectPtr<UKelvoSubsystem> KelvoSubsystem;
  static inline EKelvoApiReturnCode LastError = EKelvoApiReturnCode::Success;
  static inline FString LastFailureReason;

 private:
  void OnResponseReceived(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnectedSuccessfully);

  // Held while the request is in flight.
  FHttpRequestPtr Request;
};
