/*
 * Builds and searches the list of actors a trace should ignore, and resolves the weak pointers in
 * a hit result, which give null once their object is gone.
 */
#include "engine/framework/CollisionQueryParams.h"

#include <algorithm>

#include "engine/framework/Actor.h"
#include "engine/framework/PrimitiveComponent.h"

FCollisionQueryParams::FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor)
    : TraceTag(std::move(InTraceTag)), bTraceComplex(bInTraceComplex) {
  AddIgnoredActor(InIgnoreActor);
}

void FCollisionQueryParams::AddIgnoredActor(const AActor* Actor) {
  if (Actor) IgnoredActors.emplace_back(Actor);
}

bool FCollisionQueryParams::IsIgnored(const AActor* Actor) const {
  // The null test comes first because an entry whose actor is gone also yields null and would
  // otherwise match a null Actor.
  return Actor && std::any_of(IgnoredActors.begin(), IgnoredActors.end(),
                              [Actor](const TWeakObjectPtr<AActor>& Ignored) { return Ignored.Get() == Actor; });
}

UPrimitiveComponent* FHitResult::GetComponent() const { return Component.Get(); }
AActor* FHitResult::GetActor() const { return Actor.Get(); }
