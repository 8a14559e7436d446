#include "session/camera/CameraFitter.h"

#include <cmath>
#include <utility>

#include "engine/framework/Actor.h"
#include "engine/framework/PrimitiveComponent.h"
#include "session/camera/CameraFitPointSource.h"

namespace {

bool IsFinite(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// How far the view origin must move back so that a point at Depth along the
// forward axis and Offset off it lies inside a side plane of slope TanHalfFov.
float SideNeed(double Offset, double Depth, float TanHalfFov) {
  return static_cast<float>(std::fabs(Offset) / static_cast<double>(TanHalfFov) - Depth);
}

void Raise(float& Extent, float Need) {
  if (Need > Extent) Extent = Need;
}

}  // namespace

FCameraFitter::FCameraFitter(const FVector& ViewDirection, float HorizontalFieldOfView, const FVector& InViewOrigin,
                             std::vector<FString> InOnlyTheseComponents, float AspectRatio)
    : ViewOrigin(InViewOrigin), OnlyTheseComponents(std::move(InOnlyTheseComponents)) {
  const FTransform ViewToWorld(ViewDirection.ToOrientationRotator().Quaternion(), ViewOrigin);
  WorldToView = ViewToWorld.Inverse();
  SetObjectTransform(FTransform::Identity());

  TanHalfHorizontalFov = std::tan(HorizontalFieldOfView * 0.008726646f);
  TanHalfVerticalFov = TanHalfHorizontalFov / AspectRatio;

  // Written so that a NaN anywhere fails a comparison and leaves the view unusable.
  const bool bFovInRange = HorizontalFieldOfView > 0.0f && HorizontalFieldOfView < 180.0f;
  const bool bAspectUsable = AspectRatio > 0.0f && std::isfinite(AspectRatio);
  const bool bSlopesUsable = TanHalfHorizontalFov > 0.0f && std::isfinite(TanHalfHorizontalFov) &&
                             TanHalfVerticalFov > 0.0f && std::isfinite(TanHalfVerticalFov);
  bUsableView = bFovInRange && bAspectUsable && bSlopesUsable && IsFinite(ViewDirection) && IsFinite(ViewOrigin);
}

FTransform FCameraFitter::SetObjectTransform(const FTransform& InObjectToWorld) {
  FTransform Previous = std::exchange(ObjectToWorld, InObjectToWorld);
  // The engine's product applies the left side first and goes through
  // matrices when either side mirrors.
  ObjectToView = ObjectToWorld * WorldToView;
  return Previous;
}

void FCameraFitter::AddPoint(const FVector& ObjectPoint) {
  const FVector V = ObjectToView.TransformPosition(ObjectPoint);
  ViewBounds += V;

  const float VerticalNeed = SideNeed(V.Z, V.X, TanHalfVerticalFov);
  Raise(V.Z > 0 ? UpExtent : DownExtent, VerticalNeed);
  const float HorizontalNeed = SideNeed(V.Y, V.X, TanHalfHorizontalFov);
  Raise(V.Y >= 0 ? RightExtent : LeftExtent, HorizontalNeed);
}

void FCameraFitter::AddActor(AActor* Actor) {
  if (!IsValid(Actor)) return;
  for (USceneComponent* Component : Actor->GetComponents<USceneComponent>()) AddComponent(*Component);

  // Attachment trees are acyclic, so the recursion ends.
  std::vector<AActor*> Attached;
  Actor->GetAttachedActors(Attached, true);
  for (AActor* Child : Attached) AddActor(Child);
}

bool FCameraFitter::PassesNameFilter(const USceneComponent& Component) const {
  if (OnlyTheseComponents.empty()) return true;
  const FString Name = Component.GetName();
  for (const FString& Wanted : OnlyTheseComponents)
    if (kelvo::str::EqualsIgnoreCase(Name, Wanted)) return true;
  return false;
}

void FCameraFitter::AddComponent(USceneComponent& Component) {
  if (!PassesNameFilter(Component) || !Component.IsVisible()) return;
  Component.UpdateComponentToWorld();

  // Only drawn shapes count: plain scene components, cameras and lights have none.
  const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(&Component);
  if (!Primitive) return;
  if (const auto* Source = dynamic_cast<const ICameraFitPointSource*>(Primitive)) {
    SetObjectTransform(Primitive->GetComponentTransform());
    Source->AddCameraFitPoints(*this);
    return;
  }
  AddBoundsCorners(*Primitive);
}

void FCameraFitter::AddBoundsCorners(const UPrimitiveComponent& Primitive) {
  // Without vertices the best the component offers is its box in its own
  // space; a shapeless one (zero extent) has nothing to show.
  const FBoxSphereBounds Local = Primitive.CalcBounds(FTransform::Identity());
  if (Local.BoxExtent.IsNearlyZero(0.0)) return;
  SetObjectTransform(Primitive.GetComponentTransform());
  const FBox Box = Local.GetBox();
  for (int Corner = 0; Corner < 8; ++Corner) {
    AddPoint({(Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
              (Corner & 4) ? Box.Max.Z : Box.Min.Z});
  }
}

FVector FCameraFitter::GetViewBoundsCenter() const {
  const FVector Center = (ViewBounds.Min + ViewBounds.Max) * 0.5;
  return WorldToView.InverseTransformPosition(Center);
}

bool FCameraFitter::ComputeFit(float& OutDistance, FVector& OutViewOrigin, float Padding) const {
  if (!bUsableView || !std::isfinite(Padding)) return false;
  if (UpExtent == 0 || DownExtent == 0 || RightExtent == 0 || LeftExtent == 0) return false;

  const float Distance = std::fmax(LeftExtent + RightExtent, UpExtent + DownExtent) * 0.5f * Padding;
  const float Up = (UpExtent - DownExtent) * 0.5f * TanHalfVerticalFov;
  const float Right = (RightExtent - LeftExtent) * 0.5f * TanHalfHorizontalFov;
  const FVector Shifted = ViewOrigin + WorldToView.InverseTransformVector(FVector(0, Right, Up));
  // Points far enough out overflow the single-precision extents.
  if (!std::isfinite(Distance) || !IsFinite(Shifted)) return false;

  OutDistance = Distance;
  OutViewOrigin = Shifted;
  return true;
}
