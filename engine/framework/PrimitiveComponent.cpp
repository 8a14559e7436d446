/*
 * Supplies the base behaviour of a drawable component. Effective collision is worked out on
 * request from the component's own setting and its owner's switch, while the trace and the face
 * lookup report no hit and no material unless a subclass with geometry overrides them.
 */
#include "engine/framework/PrimitiveComponent.h"

#include <algorithm>
#include <utility>

#include "engine/framework/Actor.h"

KELVO_IMPLEMENT_CLASS(UPrimitiveComponent, "PrimitiveComponent", "/Script/Engine")

void UPrimitiveComponent::SetCustomDepthStencilValue(int32 Value) {
  CustomDepthStencilValue = std::clamp(Value, 0, 255);
}

ECollisionEnabled UPrimitiveComponent::GetCollisionEnabled() const {
  const AActor* owner = GetOwner();
  // The stored setting is not overwritten, so it applies again once the owner's collision is back
  // on.
  if (owner && !owner->GetActorEnableCollision()) return ECollisionEnabled::NoCollision;
  return CollisionEnabled;
}

void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps) {
  (void)bUpdateOverlaps;  // nothing overlaps here
  CollisionEnabled = InCollisionProfileName == FName("NoCollision") ? ECollisionEnabled::NoCollision
                                                                    : ECollisionEnabled::QueryAndPhysics;
  // Moved last, because the comparison above still reads the name.
  CollisionProfileName = std::move(InCollisionProfileName);
}

bool UPrimitiveComponent::LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                             const FCollisionQueryParams& Params) const {
  (void)OutHit, (void)Start, (void)End, (void)Params;
  // OutHit keeps whatever the caller had in it, so check the return value first.
  return false;
}

UMaterialInterface* UPrimitiveComponent::GetMaterialFromCollisionFaceIndex(int32 FaceIndex, int32& SectionIndex) const {
  (void)FaceIndex;
  SectionIndex = -1;
  return nullptr;
}
