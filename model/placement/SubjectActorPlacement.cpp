// The subject actor's bounds in the world, smart origin and model scale.

#include <cfloat>
#include <cmath>

#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/Volume.h"
#include "model/SubjectActor.h"
#include "model/placement/ModelPlacement.h"
#include "session/camera/ActorBounds.h"
#include "session/scenes/KelvoSceneInterface.h"

namespace {

constexpr double CacheTolerance = 0.0001;
constexpr double CentreTolerance = 0.01;

// Without a valid volume or root component the result is an FBox(); FitToSceneVolumes tests
// IsValid and then sets no limit for that volume.
FBox VolumeBox(const AVolume* Volume) {
  const USceneComponent* Root = ::IsValid(Volume) ? Volume->GetRootComponent() : nullptr;
  if (!Root) return FBox();
  return FBox(Root->Bounds.Origin - Root->Bounds.BoxExtent, Root->Bounds.Origin + Root->Bounds.BoxExtent);
}

}  // namespace

// Stores a location that GetWorldBounds recognises as stale. Needed when Bounds changes while the
// actor stays put, since the cache otherwise watches only location and scale.
void ASubjectActor::InvalidateBoundsCache() { CachedBoundsTransform.SetLocation(FVector(FLT_MAX, FLT_MAX, FLT_MAX)); }

FBox ASubjectActor::BoxToWorld(const FBox& Box) const {
  return kelvo::placement::PlaceBox(Box, GetActorLocation(), GetActorScale3D());
}

FBox ASubjectActor::GetWorldBounds() {
  const FVector Location = GetActorLocation();
  const FVector Scale = GetActorScale3D();
  const bool bStale = CachedBoundsTransform.GetLocation().X == static_cast<double>(FLT_MAX);
  if (bStale || kelvo::placement::DiffersBy(Location, CachedBoundsTransform.GetLocation(), CacheTolerance) ||
      kelvo::placement::DiffersBy(Scale, CachedBoundsTransform.GetScale3D(), CacheTolerance)) {
    // Rotation is stored as identity because BoxToWorld ignores it; turning the actor does not
    // refresh the box.
    CachedBoundsTransform = FTransform(FQuat::Identity(), Location, Scale);
    CachedWorldBounds = BoxToWorld(Bounds);
  }
  return CachedWorldBounds;
}

// Takes fractions, not percentages: with X from -100 to 300, 0.25 gives -100 + 400 * 0.25 = 0.
// Values outside 0 to 1 land outside the box.
FVector ASubjectActor::BoundsToWorld(FVector PercentOfBounds) {
  const FBox B = GetWorldBounds();
  const FVector S = B.Max - B.Min;
  return FVector(B.Min.X + S.X * PercentOfBounds.X, B.Min.Y + S.Y * PercentOfBounds.Y,
                 B.Min.Z + S.Z * PercentOfBounds.Z);
}

// The inverse of BoundsToWorld: in a box with X from -100 to 300, world X 0 gives 100 / 400 =
// 0.25.
FVector ASubjectActor::WorldToBounds(FVector WorldLocation) {
  const FBox B = GetWorldBounds();
  const FVector S = B.Max - B.Min;
  // Written as a negated test so that a NaN size also takes this exit, along with a box shrunk to
  // a point.
  if (!(S.SizeSquared() > 0)) return B.Min;
  return FVector((WorldLocation.X - B.Min.X) / S.X, (WorldLocation.Y - B.Min.Y) / S.Y,
                 (WorldLocation.Z - B.Min.Z) / S.Z);
}

void ASubjectActor::PositionModel(bool bSubjectOrigin) {
  USceneComponent* Root = GetRootComponent();
  if (bSubjectOrigin == bSmartOrigin || !::IsValid(OrientComp) || !Root) return;
  const FVector L = GetActorLocation();

  if (bSubjectOrigin) {
    bSmartOrigin = true;
    const FBox B = BoxToWorld(kelvo::camera::MeasureActorBounds(this, {}, false));
    const FVector D = B.GetCenter() - L;
    if (!kelvo::placement::DiffersBy(D, FVector::ZeroVector(), CentreTolerance)) return;
    CallFunctionByName<void()>("PreSubjectChange");
    const FRotator R0 = GetActorRotation();
    SetActorRotation(FRotator::ZeroRotator());
    const float HalfHeight = static_cast<float>((B.Max.Z - B.Min.Z) * 0.5);
    // L.Z minus the old offset is how far the model has been lifted, and that lift is kept. With
    // half height 50, L.Z 30 and old offset 10, the lift is 20 and the root goes to 70. The old
    // offset must be read here, before the next line replaces it.
    const float NewZ = HalfHeight + static_cast<float>(L.Z) - static_cast<float>(LocOffsetFromOrigin.Z);
    LocOffsetFromOrigin = FVector(0, 0, HalfHeight);
    Root->SetWorldLocation(FVector(0, 0, NewZ));
    OrientComp->SetRelativeLocation(-D);
    SetActorRotation(R0);
  } else {
    if (!kelvo::placement::DiffersBy(OrientComp->GetRelativeLocation(), FVector::ZeroVector(), CentreTolerance)) return;
    CallFunctionByName<void()>("PreSubjectChange");
    // Undoes the move with the same lift: root Z 70, offset 50 and import offset 10 give 10 + 70 -
    // 50 = 30. X and Y return to the import position.
    Root->SetWorldLocation(FVector(ImportOffset.X, ImportOffset.Y, ImportOffset.Z + L.Z - LocOffsetFromOrigin.Z));
    OrientComp->SetRelativeLocation(FVector::ZeroVector());
    bSmartOrigin = false;
    LocOffsetFromOrigin = ImportOffset;
  }

  MeasureBounds(!bSmartOrigin);
  OnSmartOriginChanged.Broadcast(bSmartOrigin);
}

void ASubjectActor::ScaleModel(float NewScale) {
  // A zero or non-finite scale would turn every later offset into NaN.
  if (!std::isfinite(NewScale) || NewScale == 0.0f) return;
  const FVector S0 = GetActorScale3D();
  const double S = NewScale;
  if (S == S0.X && S == S0.Y && S == S0.Z) return;

  // The position without its offset is taken before the offset is rescaled and stays fixed. At Z
  // 30 with offset 10, doubling the scale keeps 20, makes the offset 20 and moves the actor to 40.
  const FVector P = GetActorLocation() - LocOffsetFromOrigin;
  SetActorScale3D(FVector(S, S, S));
  const float Ratio = static_cast<float>(S / S0.X);
  // From a zero scale there is no ratio; the offsets stay as they are.
  if (std::isfinite(Ratio)) {
    // With the smart origin on, PositionModel has set the X and Y offsets to zero, so only the
    // height needs scaling.
    if (!bSmartOrigin) {
      LocOffsetFromOrigin.X *= Ratio;
      LocOffsetFromOrigin.Y *= Ratio;
    }
    LocOffsetFromOrigin.Z *= Ratio;
    // Scaled even while the smart origin is on, because PositionModel uses it to put the model
    // back at its current size.
    ImportOffset = ImportOffset * static_cast<double>(Ratio);
  }
  SetActorLocation(P + LocOffsetFromOrigin);
}

void ASubjectActor::FitToSceneVolumes(ULevelStreaming* SceneLevel) {
  FTransform T = GetActorTransform();
  ALevelScriptActor* Script = ::IsValid(SceneLevel) ? SceneLevel->GetLevelScriptActor() : nullptr;
  // A level that is not loaded, or a scene script without this function, leaves the model's
  // transform as it is.
  if (!::IsValid(Script) || !Script->ImplementsFunction("GetMinAndMaxVolumes")) return;
  AVolume* MinVolume = nullptr;
  AVolume* MaxVolume = nullptr;
  IKelvoSceneInterface::Execute_GetMinAndMaxVolumes(Script, MinVolume, MaxVolume);

  std::optional<FVector> MinHalf;
  if (const FBox Box = VolumeBox(MinVolume); Box.IsValid) MinHalf = Box.GetExtent();
  std::optional<FBox> MaxBox;
  if (const FBox Box = VolumeBox(MaxVolume); Box.IsValid) MaxBox = Box;

  const kelvo::placement::FVolumeFit Fit = kelvo::placement::FitIntoVolumes(GetWorldBounds(), MinHalf, MaxBox);
  T.SetLocation(T.GetLocation() + Fit.Shift);
  // The fit is relative to the present size, so it multiplies: scale 2 with a fit of 1.5 becomes
  // 3.
  T.SetScale3D(T.GetScale3D() * static_cast<double>(Fit.Scale));
  SetActorTransform(T);
}
