/*
 * Exposes to content by name one native call that passes a rotation on to a scene component, and
 * lets the pawn tick.
 */
#include "session/player/KelvoPawn.h"

#include "engine/framework/SceneComponent.h"

KELVO_IMPLEMENT_CLASS(AKelvoPawn, "KelvoPawn", "/Script/KELVO")

AKelvoPawn::AKelvoPawn() { PrimaryActorTick.bCanEverTick = true; }

void AKelvoPawn::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("SetCompRelativeRotationExact", &AKelvoPawn::SetCompRelativeRotationExact);
}

// A null component is ignored.
void AKelvoPawn::SetCompRelativeRotationExact(USceneComponent* InComponent, FRotator NewRotation) {
  if (InComponent) InComponent->SetRelativeRotationExact(NewRotation);
}
