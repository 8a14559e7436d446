#pragma once
// UKelvoLogIn: signs the hub's user in. "auth/login" with the e-mail, the
// password and the machine id; then "auth/me" with the session token; the
// profile reply fills the default, organisation and user levels, the render
// jobs, the usage counters, the sessions and the user's identity, and the
// user is signed in with the token. A render node on a run whose settings
// file names a "uid" asks for that user's profile.

#include "cloud/account/KelvoApiBlueprintAsyncActionBase.h"

class UKelvoLogIn : public UKelvoApiBlueprintAsyncActionBase {
  KELVO_CLASS(UKelvoLogIn, UKelvoApiBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  // The factory; with a null hub the action's Activate fails at once.
  static UKelvoLogIn* KelvoLogIn(UKelvoSubsystem* InKelvoSubsystem);

  // Fired once the profile has been applied.
  FOnKelvoApiCallback OnSuccess;

 protected:
  EErrorType GetErrorType() const override { return EErrorType::Login; }
  FString GetEndpoint() const override { return "auth/login"; }
  EKelvoApiVerb GetVerb() const override { return EKelvoApiVerb::POST; }
  void SetupRequest(FHttpRequest& Request) override;
  void WriteRequestBody(USerializer* Serializer) override;
  EKelvoApiReturnCode HandleResponse(USerializer* Serializer) override;

 private:
  void RequestProfile();
  void OnProfileResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnectedSuccessfully);

  // The session token of the log-in reply. Never logged.
  FString Token;
  bool bRenderNode = false;
  FHttpRequestPtr ProfileRequest;
};
