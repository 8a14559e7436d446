/*
 * Traces a segment against the colliding components of a world's actors and keeps the nearest hit,
 * comparing hits by their time along the segment.
 */
#include "engine/framework/Actor.h"
#include "engine/framework/PrimitiveComponent.h"
#include "engine/framework/World.h"

bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                      ECollisionChannel TraceChannel, const FCollisionQueryParams& Params) const {
  (void)TraceChannel;  // every colliding component blocks every channel here
  // A miss still reports where the trace ran.
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  bool bHit = false;
  for (AActor* Actor : GetActors()) {
    if (!Actor->GetActorEnableCollision() || Params.IsIgnored(Actor)) continue;
    for (UPrimitiveComponent* Primitive : Actor->GetComponents<UPrimitiveComponent>()) {
      if (!Primitive->IsRegistered() || !Primitive->IsCollisionEnabled()) continue;
      FHitResult Hit;
      // Strictly less, so the earlier found of two equal hits stays: times 0.6, 0.3, 0.3 leave the
      // second.
      if (Primitive->LineTraceComponent(Hit, Start, End, Params) && (!bHit || Hit.Time < OutHit.Time)) {
        OutHit = Hit;
        bHit = true;
      }
    }
  }
  return bHit;
}
