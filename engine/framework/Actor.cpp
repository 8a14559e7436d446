#include "engine/framework/Actor.h"

#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(AActor, "Actor", "/Script/Engine")

UWorld* AActor::GetWorld() const { return GetTypedOuter<UWorld>(); }

void AActor::PostActorCreated() { bTickEnabled = PrimaryActorTick.bStartWithTickEnabled; }

void AActor::DispatchBeginPlay() {
  if (bActorHasBegunPlay || bBeingDestroyed) return;
  bActorHasBegunPlay = true;
  BeginPlay();
}

void AActor::DispatchEndPlay(EEndPlayReason EndPlayReason) {
  if (!bActorHasBegunPlay || bActorHasEndedPlay) return;
  bActorHasEndedPlay = true;
  EndPlay(EndPlayReason);
}

bool AActor::Destroy() {
  if (bBeingDestroyed) return false;
  if (UWorld* world = GetWorld()) return world->DestroyActor(this);
  bBeingDestroyed = true;
  MarkAsGarbage();
  return true;
}
