#pragma once
// UKelvoSaveSettings: writes the signed-in user's profile back to the
// account ("auth/profile"), under "usrSettings" as the hub's profile writer
// fills it: the layout a sign-in reads back.

#include "cloud/account/KelvoApiBlueprintAsyncActionBase.h"

class UKelvoSaveSettings : public UKelvoApiBlueprintAsyncActionBase {
  KELVO_CLASS(UKelvoSaveSettings, UKelvoApiBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  static UKelvoSaveSettings* KelvoSaveSettings(UKelvoSubsystem* InKelvoSubsystem);

  // The service stored the profile.
  FOnKelvoApiCallback OnSuccess;

 protected:
  FString GetEndpoint() const override { return "auth/profile"; }
  EKelvoApiVerb GetVerb() const override { return EKelvoApiVerb::POST; }
  void SetupRequest(FHttpRequest& Request) override;
  void WriteRequestBody(USerializer* Serializer) override;
  EKelvoApiReturnCode HandleResponse(USerializer* Serializer) override;
};
