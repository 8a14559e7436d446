/*
 * Ties a component to its owning actor and takes it through registration, play and destruction.
 * PostInitProperties finds the owner and joins its set; registration stores the world and may
 * start play late; DestroyComponent undoes these steps. Flags guard each step, so repeated calls
 * do nothing.
 */
#include "engine/framework/ActorComponent.h"

#include "engine/framework/Actor.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(UActorComponent, "ActorComponent", "/Script/Engine")

void UActorComponent::PostInitProperties() {
  Super::PostInitProperties();
  bTickEnabled = PrimaryComponentTick.bStartWithTickEnabled;
  // The first actor among the outers; a component outer already knows it.
  for (UObject* outer = GetOuter(); outer; outer = outer->GetOuter()) {
    if (auto* actor = Cast<AActor>(outer)) {
      OwnerPrivate = actor;
      break;
    }
    if (const auto* component = Cast<UActorComponent>(outer)) {
      // Ends the walk even when that owner is null, since the outer component has already searched
      // the rest of the chain.
      OwnerPrivate = component->OwnerPrivate;
      break;
    }
  }
  // The outer may still be in its constructor (components made there); only
  // its actor part is touched.
  if (OwnerPrivate) OwnerPrivate->AddOwnedComponent(this);
}

AActor* UActorComponent::GetOwner() const { return OwnerPrivate; }

UWorld* UActorComponent::GetWorld() const {
  if (UWorld* world = WorldPrivate.Get()) return world;
  if (const AActor* owner = GetOwner()) return owner->GetWorld();
  return Super::GetWorld();
}

void UActorComponent::RegisterComponent() {
  AActor* owner = GetOwner();
  RegisterComponentWithWorld(owner ? owner->GetWorld() : GetWorld());
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld) {
  if (bRegistered || bBeingDestroyed || !InWorld || !IsValid(this)) return;
  WorldPrivate = InWorld;
  bRegistered = true;
  // World and flag are set first, so the hook already sees a registered component.
  OnRegister();
  const AActor* owner = GetOwner();
  if (owner && owner->HasActorBegunPlay() && !owner->HasActorEndedPlay()) DispatchBeginPlay();
}

void UActorComponent::UnregisterComponent() {
  if (!bRegistered) return;
  // Runs before the flag and world are cleared, so the hook can still use both.
  OnUnregister();
  bRegistered = false;
  WorldPrivate.Reset();
}

void UActorComponent::DispatchBeginPlay() {
  if (!bRegistered || bHasBegunPlay || bBeingDestroyed) return;
  bHasBegunPlay = true;
  BeginPlay();
}

void UActorComponent::DispatchEndPlay(EEndPlayReason Reason) {
  if (!bHasBegunPlay || bHasEndedPlay) return;
  bHasEndedPlay = true;
  EndPlay(Reason);
}

void UActorComponent::DestroyComponent(bool bPromoteChildren) {
  (void)bPromoteChildren;
  if (bBeingDestroyed) return;
  // Comes first so that EndPlay still finds the component registered and owned. Once
  // bBeingDestroyed is set, registering is refused.
  DispatchEndPlay(EEndPlayReason::Destroyed);
  bBeingDestroyed = true;
  UnregisterComponent();
  if (AActor* owner = GetOwner()) owner->RemoveOwnedComponent(this);
  MarkAsGarbage();
}
