/*
 * Signs a user in with two requests in a row. The base class sends the log-in request with the
 * headers and body filled in here and passes a 200 JSON reply to HandleResponse, which keeps the
 * token and starts the "auth/me" request. OnProfileResponse then fills the hub from the profile,
 * signs the user in with the token and ends the action through OnSuccess or OnFailure.
 */
#include "cloud/account/KelvoLogIn.h"

#include "engine/core/PlatformMisc.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UKelvoLogIn, "KelvoLogIn", "/Script/KELVO")

void UKelvoLogIn::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UKelvoLogIn*(UObject*, UKelvoSubsystem*)>(
      "KelvoLogIn", [](UObject*, UKelvoSubsystem* Hub) { return KelvoLogIn(Hub); });
}

UKelvoLogIn* UKelvoLogIn::KelvoLogIn(UKelvoSubsystem* InKelvoSubsystem) {
  UKelvoLogIn* Action = NewObject<UKelvoLogIn>(GetTransientPackage());
  Action->InitAction(InKelvoSubsystem);
  return Action;
}

void UKelvoLogIn::SetupRequest(FHttpRequest& Request) {
  Request.SetHeader("hardwaretoken", FPlatformMisc::GetLoginId());
}

void UKelvoLogIn::WriteRequestBody(USerializer* Serializer) {
  const UKelvoSubsystem* Hub = KelvoSubsystem.Get();
  if (!Hub) return;
  Serializer->WriteString("email", Hub->GetSignIn().GetUserName());
  Serializer->WriteString("password", Hub->GetSignIn().GetPassword());
}

EKelvoApiReturnCode UKelvoLogIn::HandleResponse(USerializer* Serializer) {
  FString Status;
  // The field only has to be there: its value is not compared with anything.
  if (!Serializer->ReadString("status", Status)) return EKelvoApiReturnCode::Error;
  if (!Serializer->ReadString("token", Token) || Token.empty()) {
    // Without a token no later request can be made for this user.
    LastFailureReason = "The sign-in reply holds no token";
    return EKelvoApiReturnCode::NoUserId;
  }
  Serializer->ReadBool("RenderNode", bRenderNode);
  RequestProfile();
  // Success even when RequestProfile has already called Fail: it tells the base class that this
  // action reports and ends by itself.
  return EKelvoApiReturnCode::Success;
}

void UKelvoLogIn::RequestProfile() {
  FHttpRequestPtr Request = MakeRequest("auth/me", EKelvoApiVerb::POST);
  if (!Request) return Fail();
  Request->SetHeader("Authorization", kelvo::str::Printf("Bearer %s", Token.c_str()));
  UKelvoSubsystem* Hub = KelvoSubsystem.Get();
  // Asks whether a uid is set, not what it holds. Without one the request goes out with no body
  // and the service answers with the node's own profile.
  if (bRenderNode && Hub && Hub->GetSignIn().GetSettingsFileUID().has_value()) {
    USerializer* Body = NewObject<USerializer>(this);
    Body->WriteString("uid", *Hub->GetSignIn().GetSettingsFileUID());
    Request->SetContentAsString(Body->ToString());
    Hub->MarkCloudRenderNode();
  }
  Request->OnProcessRequestComplete().BindUObject(this, &UKelvoLogIn::OnProfileResponse);
  ProfileRequest = Request;
  Request->ProcessRequest();
}

void UKelvoLogIn::OnProfileResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnectedSuccessfully) {
  ProfileRequest.reset();
  // Error stands until every condition below has held, so the early returns need not set it.
  LastError = EKelvoApiReturnCode::Error;
  if (!Response) {
    NoteNoReply(InRequest.get());
    return Fail();
  }
  USerializer* Reply = NewObject<USerializer>(this);
  const bool bJson = Reply->LoadFromString(Response->GetContentAsString());
  if (!bJson) return Fail();
  UKelvoSubsystem* Hub = KelvoSubsystem.Get();
  if (bConnectedSuccessfully && Response->GetResponseCode() == 200 && Hub) {
    LastError = EKelvoApiReturnCode::Success;
    // The profile goes in before the sign-in and the event, so that listeners of either find the
    // hub filled.
    Hub->ApplyUserProfile(*Reply);
    Hub->SignUserIn(Token);
    OnSuccess.Broadcast();
    SetReadyToDestroy();
    return;
  }
  AddErrorFromReply(*Reply);
  Fail();
}
