/*
 * Carries one account request from Activate to an event: the request is built against the
 * configured base URL, virtual hooks add headers and body, and the reply goes to HandleResponse or
 * ends in OnFailure. The helpers for building a request, noting an error and failing are open to
 * subclasses, so that an action can chain a second request by the same steps. LastError and
 * LastFailureReason are static: they are shared by the account actions and hold the latest
 * outcome, not that of one object.
 */
#include "cloud/account/KelvoApiBlueprintAsyncActionBase.h"

#include "cloud/account/AccountApiUrl.h"
#include "engine/core/Log.h"
#include "engine/http/HttpModule.h"
#include "session/InstallationSettings.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/errors/ErrorManager.h"

KELVO_IMPLEMENT_CLASS(UKelvoApiBlueprintAsyncActionBase, "KelvoApiBlueprintAsyncActionBase", "/Script/KELVO")

namespace {
// Account replies are small JSON documents; anything far larger is refused.
constexpr uint64 kMaxReplyBytes = 16 * 1024 * 1024;
}  // namespace

const char* LexToString(EKelvoApiVerb Verb) noexcept {
  switch (Verb) {
    case EKelvoApiVerb::GET:
      return "GET";
    case EKelvoApiVerb::POST:
      return "POST";
    case EKelvoApiVerb::PUT:
      return "PUT";
    case EKelvoApiVerb::DELETE:
      return "DELETE";
  }
  return "Unknown";
}

void UKelvoApiBlueprintAsyncActionBase::RegisterFunctions(UClass& Class) {
  Class.AddFunction<EKelvoApiReturnCode(UObject*)>("GetLastError", [](UObject*) { return GetLastError(); });
}

void UKelvoApiBlueprintAsyncActionBase::InitAction(UKelvoSubsystem* InKelvoSubsystem) {
  RegisterWithGameInstance(InKelvoSubsystem);
  if (InKelvoSubsystem && RegisteredWithGameInstance.IsValid()) KelvoSubsystem = InKelvoSubsystem;
}

void UKelvoApiBlueprintAsyncActionBase::Activate() {
  LastFailureReason.clear();
  // The hub is a weak pointer, so it may be unset or already gone. This path ends before
  // MakeRequest and leaves LastError as it was.
  if (!KelvoSubsystem.IsValid()) {
    SetReadyToDestroy();
    OnFailure.Broadcast();
    return;
  }
  const FHttpRequestPtr NewRequest = MakeRequest(GetEndpoint(), GetVerb());
  if (!NewRequest) return Fail();
  SetupRequest(*NewRequest);
  USerializer* Body = NewObject<USerializer>(this);
  WriteRequestBody(Body);
  NewRequest->SetContentAsString(Body->ToString());
  // The handler is bound and Request stored before ProcessRequest, so a completion during that
  // call finds the handler, and its Request.reset() is not undone by a later assignment.
  NewRequest->OnProcessRequestComplete().BindUObject(this, &UKelvoApiBlueprintAsyncActionBase::OnResponseReceived);
  Request = NewRequest;
  NewRequest->ProcessRequest();
}

FHttpRequestPtr UKelvoApiBlueprintAsyncActionBase::MakeRequest(const FString& Endpoint, EKelvoApiVerb Verb) {
  const FInstallationSettings Settings = FInstallationSettings::Load();
  FString Why;
  if (!kelvo::account::IsAllowedAccountApiBaseUrl(Settings.AccountApiBaseUrl, Why)) {
    KELVO_LOG(LogKelvo, Error, "%s", Why.c_str());
    LastError = EKelvoApiReturnCode::Error;
    AddError(Why);
    return nullptr;
  }
  FHttpRequestPtr NewRequest = FHttpModule::Get().CreateRequest();
  // Plain joining: a base ending in "/api/" and the endpoint "auth/login" give "/api/auth/login",
  // so endpoints have no leading slash.
  NewRequest->SetURL(kelvo::str::Printf("%s%s", Settings.AccountApiBaseUrl.c_str(), Endpoint.c_str()));
  NewRequest->SetVerb(LexToString(Verb));
  NewRequest->SetHeader("Content-Type", "application/json");
  if (!Settings.HttpCaFile.empty()) NewRequest->SetCaFile(Settings.HttpCaFile);
  NewRequest->SetMaxResponseBytes(kMaxReplyBytes);
  // The stall time-out alone never ends a reply that trickles in a byte at a time.
  NewRequest->SetTimeout(Settings.AccountRequestTimeoutSeconds);
  return NewRequest;
}

void UKelvoApiBlueprintAsyncActionBase::OnResponseReceived(FHttpRequestPtr InRequest, FHttpResponsePtr Response,
                                                           bool bConnectedSuccessfully) {
  Request.reset();
  // Error is assumed first, so the early exits below need not set it; HandleResponse may replace
  // it.
  LastError = EKelvoApiReturnCode::Error;
  if (!Response) {
    NoteNoReply(InRequest.get());
    return Fail();
  }
  USerializer* Reply = NewObject<USerializer>(this);
  // Parsed whatever the status, because a refusal such as a 401 can carry the message for the
  // error list.
  const bool bJson = Reply->LoadFromString(Response->GetContentAsString());
  if (bConnectedSuccessfully && Response->GetResponseCode() == 200) {
    if (!bJson) return Fail();
    LastError = HandleResponse(Reply);
    // The subclass has ended the action or started its next request by now; falling through would
    // fire OnFailure as well.
    if (LastError == EKelvoApiReturnCode::Success) return;
  }
  if (bJson) AddErrorFromReply(*Reply);
  Fail();
}

void UKelvoApiBlueprintAsyncActionBase::AddErrorFromReply(const USerializer& Reply) {
  const TSharedPtr<FJsonObject>& Root = Reply.GetRootObject();
  const TSharedPtr<FJsonObject>* Message = nullptr;
  // A reply such as {"message": "Bad request"} stops here, since its "message" is a string and not
  // an object.
  if (!Root || !Root->TryGetObjectField("message", Message) || !*Message) return;
  const TSharedPtr<FJsonValue> Text = (*Message)->TryGetField("message");
  if (!Text || Text->Type != EJson::String) return;
  AddError(Text->AsString());
}

void UKelvoApiBlueprintAsyncActionBase::NoteNoReply(const FHttpRequest* FailedRequest) {
  const FString Why = FailedRequest ? FailedRequest->GetErrorText() : FString();
  LastFailureReason =
      Why.empty() ? FString("The account service did not answer") : "The account service did not answer: " + Why;
}

void UKelvoApiBlueprintAsyncActionBase::AddError(const FString& Message) {
  LastFailureReason = Message;
  if (UKelvoSubsystem* Hub = KelvoSubsystem.Get()) Hub->GetErrorManager()->AddNewError(GetErrorType(), Message);
}

void UKelvoApiBlueprintAsyncActionBase::Fail() {
  OnFailure.Broadcast();
  SetReadyToDestroy();
}
