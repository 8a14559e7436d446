#include "session/camera/ActorBounds.h"

#include "engine/framework/Actor.h"
#include "session/camera/CameraFitter.h"

namespace kelvo::camera {

namespace {

// Holds an actor at the identity transform while it is measured and puts it
// back however the measuring ends.
class FScopedIdentityPlacement {
 public:
  explicit FScopedIdentityPlacement(AActor& InActor) : Actor(InActor), Saved(InActor.GetActorTransform()) {
    Actor.SetActorTransform(FTransform::Identity(), false, nullptr, ETeleportType::None);
  }
  ~FScopedIdentityPlacement() { Actor.SetActorTransform(Saved, false, nullptr, ETeleportType::None); }
  FScopedIdentityPlacement(const FScopedIdentityPlacement&) = delete;
  FScopedIdentityPlacement& operator=(const FScopedIdentityPlacement&) = delete;

 private:
  AActor& Actor;
  FTransform Saved;
};

}  // namespace

FBox MeasureActorBounds(AActor* Actor, const std::vector<FString>& OnlyTheseComponents, bool bIncludePivot) {
  if (!IsValid(Actor)) return FBox();
  const FScopedIdentityPlacement AtIdentity(*Actor);
  // An identity view: the frustum plays no part in the bounds.
  FCameraFitter Fitter(FVector::ZeroVector(), 30.0f, FVector::ZeroVector(), OnlyTheseComponents, 1.0f);
  Fitter.AddActor(Actor);
  if (bIncludePivot) {
    Fitter.SetObjectTransform(FTransform::Identity());
    Fitter.AddPoint(FVector::ZeroVector());
  }
  return Fitter.GetViewBounds();
}

}  // namespace kelvo::camera
