#pragma once
// UKelvoRecoverPassword: asks the account service to start a password reset
// for an e-mail address ("password/reset").

#include "cloud/account/KelvoApiBlueprintAsyncActionBase.h"

class UKelvoRecoverPassword : public UKelvoApiBlueprintAsyncActionBase {
  KELVO_CLASS(UKelvoRecoverPassword, UKelvoApiBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  // The factory; the address is kept only when the hub was.
  static UKelvoRecoverPassword* RecoverPassword(UKelvoSubsystem* InKelvoSubsystem, FString InUserEmail);

  // The service accepted the request.
  FOnKelvoApiCallback OnSuccess;
  FString UserEmail;

 protected:
  EErrorType GetErrorType() const override { return EErrorType::PasswordReset; }
  FString GetEndpoint() const override { return "password/reset"; }
  EKelvoApiVerb GetVerb() const override { return EKelvoApiVerb::POST; }
  void WriteRequestBody(USerializer* Serializer) override;
  EKelvoApiReturnCode HandleResponse(USerializer* Serializer) override;
};
