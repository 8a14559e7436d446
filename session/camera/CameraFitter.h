#pragma once
// FCameraFitter: collects points in the view space of a camera (X forward,
// Y right, Z up) and works out how far back along its forward axis the camera
// must stand, and how far it must move sideways, for all of them to fit its
// frustum. Made afresh for every pass; it allocates nothing per point.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/String.h"
#include "engine/core/Transform.h"

class AActor;
class UPrimitiveComponent;
class USceneComponent;

class FCameraFitter {
 public:
  // HorizontalFieldOfView is in degrees, AspectRatio is width over height.
  // A zero ViewDirection looks along X.
  FCameraFitter(const FVector& ViewDirection, float HorizontalFieldOfView, const FVector& ViewOrigin,
                std::vector<FString> OnlyTheseComponents, float AspectRatio);

  // Whether the view can frame anything: a positive finite aspect ratio, a
  // field of view strictly between 0 and 180 degrees, and finite direction
  // and origin. ComputeFit refuses otherwise.
  bool HasUsableView() const noexcept { return bUsableView; }

  // The transform of the points added next; returns the previous one.
  FTransform SetObjectTransform(const FTransform& InObjectToWorld);
  // A point in the space set by SetObjectTransform.
  void AddPoint(const FVector& ObjectPoint);
  // The visible geometry of the actor's components (those named in the
  // filter, when it has names) and of the actors attached to it.
  void AddActor(AActor* Actor);

  // The centre of the view-space box around the points, in world space; the
  // view origin while no point has been added.
  FVector GetViewBoundsCenter() const;
  // The box around every added point, in view space.
  const FBox& GetViewBounds() const noexcept { return ViewBounds; }

  // The distance back from OutViewOrigin at which every point fits the
  // frustum, scaled by Padding (1 fits tightly), and the view origin shifted
  // sideways to centre the tighter pair of sides. False, writing nothing,
  // when some side of the frustum has no point needing room, or when the
  // view or Padding is unusable.
  bool ComputeFit(float& OutDistance, FVector& OutViewOrigin, float Padding) const;

 private:
  void AddComponent(USceneComponent& Component);
  bool PassesNameFilter(const USceneComponent& Component) const;
  void AddBoundsCorners(const UPrimitiveComponent& Primitive);

  float UpExtent = 0;
  float DownExtent = 0;
  float RightExtent = 0;
  float LeftExtent = 0;
  float TanHalfHorizontalFov = 0;
  float TanHalfVerticalFov = 0;
  FTransform ObjectToWorld;
  FTransform WorldToView;
  FTransform ObjectToView;
  FVector ViewOrigin;
  FBox ViewBounds;
  std::vector<FString> OnlyTheseComponents;
  bool bUsableView = false;
};
