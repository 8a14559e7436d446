/*
 * Asks for a password reset with a single request: the factory stores the address, the base
 * class's Activate has it written into the body, and a 200 JSON reply ends the action through
 * OnSuccess.
 */
#include "cloud/account/KelvoRecoverPassword.h"

#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UKelvoRecoverPassword, "KelvoRecoverPassword", "/Script/KELVO")

void UKelvoRecoverPassword::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UKelvoRecoverPassword*(UObject*, UKelvoSubsystem*, FString)>(
      "RecoverPassword",
      [](UObject*, UKelvoSubsystem* Hub, FString Email) { return RecoverPassword(Hub, std::move(Email)); });
}

UKelvoRecoverPassword* UKelvoRecoverPassword::RecoverPassword(UKelvoSubsystem* InKelvoSubsystem, FString InUserEmail) {
  UKelvoRecoverPassword* Action = NewObject<UKelvoRecoverPassword>(GetTransientPackage());
  Action->InitAction(InKelvoSubsystem);
  // Without a hub the address stays empty; Activate then fails before a body is written.
  if (Action->KelvoSubsystem.IsValid()) Action->UserEmail = std::move(InUserEmail);
  return Action;
}

void UKelvoRecoverPassword::WriteRequestBody(USerializer* Serializer) { Serializer->WriteString("email", UserEmail); }

EKelvoApiReturnCode UKelvoRecoverPassword::HandleResponse(USerializer* /*Serializer*/) {
  // The content of the reply is not read, so "{}" is enough.
  OnSuccess.Broadcast();
  SetReadyToDestroy();
  return EKelvoApiReturnCode::Success;
}
