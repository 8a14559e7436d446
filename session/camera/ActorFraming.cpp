/*
 * Frames actors in two passes over the same geometry: the first finds the centre of their
 * view-aligned box, the second measures the fit from that centre.
 */
#include "session/camera/ActorFraming.h"

#include <cmath>

#include "engine/framework/Actor.h"
#include "session/camera/CameraFitter.h"

namespace kelvo::camera {

namespace {

FCameraFitter MakeFitter(const FFramingView& View, const FFramingOptions& Options, const FVector& Origin) {
  return FCameraFitter(View.Direction, View.HorizontalFieldOfView, Origin, Options.OnlyTheseComponents,
                       View.AspectRatio);
}

void AddActors(FCameraFitter& Fitter, std::span<AActor* const> Actors, const FFramingOptions& Options) {
  for (AActor* Actor : Actors) {
    if (!IsValid(Actor)) continue;
    Fitter.AddActor(Actor);
    if (Options.bIncludePivot) {
      // AddActor can leave a component's transform set in the fitter. The pivot is already in
      // world space, so the transform must be reset first.
      Fitter.SetObjectTransform(FTransform::Identity());
      Fitter.AddPoint(Actor->GetActorLocation());
    }
  }
}

}  // namespace

bool FrameActors(std::span<AActor* const> Actors, const FFramingView& View, const FFramingOptions& Options,
                 FVector& OutTarget, float& OutDistance) {
  FCameraFitter Centring = MakeFitter(View, Options, FVector::ZeroVector());
  if (!Centring.HasUsableView() || !std::isfinite(Options.Padding)) return false;
  AddActors(Centring, Actors, Options);
  OutTarget = Centring.GetViewBoundsCenter();

  // A new fitter is needed because the extents are measured from the view origin and only ever
  // grow.
  FCameraFitter Fitting = MakeFitter(View, Options, OutTarget);
  AddActors(Fitting, Actors, Options);
  return Fitting.ComputeFit(OutDistance, OutTarget, Options.Padding);
}

}  // namespace kelvo::camera
