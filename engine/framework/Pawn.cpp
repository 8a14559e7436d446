/*
 * Keeps the pawn's weak link to its controller, set by PossessedBy and cleared by UnPossessed.
 */
#include "engine/framework/Pawn.h"

#include "engine/framework/Controller.h"

KELVO_IMPLEMENT_CLASS(APawn, "Pawn", "/Script/Engine")

AController* APawn::GetController() const { return Controller.Get(); }
void APawn::PossessedBy(AController* NewController) { Controller = NewController; }
void APawn::UnPossessed() { Controller.Reset(); }
