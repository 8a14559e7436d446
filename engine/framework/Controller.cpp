/*
 * Keeps controller and pawn linked one to one: Possess releases this controller's old pawn and the
 * new pawn's old controller before making the link.
 */
#include "engine/framework/Controller.h"

#include "engine/framework/Pawn.h"

KELVO_IMPLEMENT_CLASS(AController, "Controller", "/Script/Engine")

APawn* AController::GetPawn() const { return Pawn.Get(); }

void AController::Possess(APawn* InPawn) {
  if (InPawn == GetPawn()) return;
  UnPossess();
  if (!IsValid(InPawn)) return;
  if (AController* previous = InPawn->GetController()) previous->UnPossess();
  Pawn = InPawn;
  InPawn->PossessedBy(this);
}

void AController::UnPossess() {
  APawn* current = GetPawn();
  // Cleared before the pawn is told, so GetPawn already returns null during UnPossessed.
  Pawn.Reset();
  if (current) current->UnPossessed();
}

void AController::EndPlay(EEndPlayReason EndPlayReason) {
  UnPossess();
  Super::EndPlay(EndPlayReason);
}
