/*
 * Sends the hub's user settings to the account as one JSON object and reports OnSuccess on a 200
 * JSON reply. The base class drives the request and calls the three overrides here in turn.
 */
#include "cloud/account/KelvoSaveSettings.h"

#include "engine/core/String.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UKelvoSaveSettings, "KelvoSaveSettings", "/Script/KELVO")

void UKelvoSaveSettings::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UKelvoSaveSettings*(UObject*, UKelvoSubsystem*)>(
      "KelvoSaveSettings", [](UObject*, UKelvoSubsystem* Hub) { return KelvoSaveSettings(Hub); });
}

UKelvoSaveSettings* UKelvoSaveSettings::KelvoSaveSettings(UKelvoSubsystem* InKelvoSubsystem) {
  UKelvoSaveSettings* Action = NewObject<UKelvoSaveSettings>(GetTransientPackage());
  Action->InitAction(InKelvoSubsystem);
  return Action;
}

void UKelvoSaveSettings::SetupRequest(FHttpRequest& Request) {
  // GetUserID holds the session token that the sign-in stored, not a name.
  if (const UKelvoSubsystem* Hub = KelvoSubsystem.Get())
    Request.SetHeader("Authorization", kelvo::str::Printf("Bearer %s", Hub->GetSignIn().GetUserID().c_str()));
}

void UKelvoSaveSettings::WriteRequestBody(USerializer* Serializer) {
  UKelvoSubsystem* Hub = KelvoSubsystem.Get();
  if (!Hub) return;
  // Must stay alive until SaveUserSettings returns, so that all it writes lands under this key.
  const FSerializerScope Scope(*Serializer, FString("usrSettings"));
  Hub->SaveUserSettings(Serializer);
}

EKelvoApiReturnCode UKelvoSaveSettings::HandleResponse(USerializer* /*Serializer*/) {
  // The reply's content is not read: a 200 with a JSON body is enough.
  OnSuccess.Broadcast();
  SetReadyToDestroy();
  return EKelvoApiReturnCode::Success;
}
