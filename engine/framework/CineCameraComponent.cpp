#include "engine/framework/CineCameraComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/framework/Actor.h"

KELVO_IMPLEMENT_CLASS(UCineCameraComponent, "CineCameraComponent", "/Script/CinematicCamera")

namespace {

constexpr double RadToDeg = 180.0 / std::numbers::pi;
constexpr double DegToRad = std::numbers::pi / 180.0;

float FieldOfViewFor(float SensorSize, float FocalLength) {
  if (!(FocalLength > 0.0f)) return 0.0f;
  // With the default 23.76 mm sensor and 35 mm lens this is 2·atan(11.88 / 35), about 37.5
  // degrees.
  return static_cast<float>(2.0 * std::atan(SensorSize / 2.0 / FocalLength) * RadToDeg);
}

}  // namespace

UCineCameraComponent::UCineCameraComponent() {
  // The focus distance follows its settings every frame.
  PrimaryComponentTick.bCanEverTick = true;
  bConstrainAspectRatio = true;
  CurrentFocusDistance = FocusSettings.ManualFocusDistance;
  // Without this the inherited FieldOfView and AspectRatio would keep the base class defaults
  // until the first tick or view.
  RecalcDerivedData();
}

float UCineCameraComponent::GetHorizontalFieldOfView() const {
  return FieldOfViewFor(Filmback.SensorWidth, CurrentFocalLength);
}

float UCineCameraComponent::GetVerticalFieldOfView() const {
  return FieldOfViewFor(Filmback.SensorHeight, CurrentFocalLength);
}

void UCineCameraComponent::SetFieldOfView(float InFieldOfView) {
  const double halfAngle = InFieldOfView * 0.5 * DegToRad;
  // Angles of 0 or less, or of 180 degrees or more, have no usable tangent and leave the focal
  // length alone. For 90 degrees on the default sensor the result is 11.88 / tan(45°) = 11.88 mm.
  // The clamp that follows can change the angle obtained: 170 degrees asks for about 1.04 mm, is
  // raised to the 4 mm minimum and ends near 142.8 degrees.
  if (halfAngle > 0.0 && halfAngle < std::numbers::pi / 2)
    CurrentFocalLength = static_cast<float>(Filmback.SensorWidth / 2.0 / std::tan(halfAngle));
  RecalcDerivedData();
}

void UCineCameraComponent::SetCurrentFocalLength(float InFocalLength) {
  CurrentFocalLength = InFocalLength;
  RecalcDerivedData();
}

void UCineCameraComponent::SetCurrentAperture(float InAperture) {
  CurrentAperture = InAperture;
  RecalcDerivedData();
}

void UCineCameraComponent::SetFilmback(const FCameraFilmbackSettings& InFilmback) {
  Filmback = InFilmback;
  RecalcDerivedData();
}

void UCineCameraComponent::SetLensSettings(const FCameraLensSettings& InLensSettings) {
  LensSettings = InLensSettings;
  RecalcDerivedData();
}

void UCineCameraComponent::SetFocusSettings(const FCameraFocusSettings& InFocusSettings) {
  FocusSettings = InFocusSettings;
  // Without easing the new focus holds at once: a view taken before the next
  // tick (a render's) is focused where it was asked to be.
  if (!FocusSettings.bSmoothFocusChanges || !bFocusInitialized)
    CurrentFocusDistance = GetDesiredFocusDistance(GetComponentLocation());
}

void UCineCameraComponent::RecalcDerivedData() {
  // A lens whose limits are the wrong way round still gives a value within them.
  const auto clampTo = [](float v, float lo, float hi) { return std::clamp(v, std::min(lo, hi), std::max(lo, hi)); };
  CurrentFocalLength = clampTo(CurrentFocalLength, LensSettings.MinFocalLength, LensSettings.MaxFocalLength);
  CurrentAperture = clampTo(CurrentAperture, LensSettings.MinFStop, LensSettings.MaxFStop);
  // A sensor height of 0 or less would make the division meaningless, so the ratio already stored
  // is kept.
  if (Filmback.SensorHeight > 0.0f) Filmback.SensorAspectRatio = Filmback.SensorWidth / Filmback.SensorHeight;
  FieldOfView = GetHorizontalFieldOfView();
  AspectRatio = Filmback.SensorAspectRatio;
}

float UCineCameraComponent::GetDesiredFocusDistance(const FVector& InLocation) const {
  float distance = 0.0f;
  switch (FocusSettings.FocusMethod) {
    case ECameraFocusMethod::Disable:
      // Returns at once so that neither the offset nor the lens minimum turns the 0 into a real
      // distance.
      return 0.0f;
    case ECameraFocusMethod::Manual:
      distance = FocusSettings.ManualFocusDistance;
      break;
    case ECameraFocusMethod::Tracking: {
      const FCameraTrackingFocusSettings& tracking = FocusSettings.TrackingFocusSettings;
      const AActor* tracked = tracking.ActorToTrack.Get();
      const FVector point =
          tracked ? tracked->GetActorTransform().TransformPosition(tracking.RelativeOffset) : tracking.RelativeOffset;
      distance = static_cast<float>((point - InLocation).Size());
      break;
    }
  }
  // The minimum applies after the offset: a manual distance of 50 with an offset of -100 gives
  // -50, which becomes the default minimum of 15.
  return std::max(distance + FocusSettings.FocusOffset, LensSettings.MinimumFocusDistance);
}

void UCineCameraComponent::UpdateCameraLens(float DeltaTime) {
  const float desired = GetDesiredFocusDistance(GetComponentLocation());
  const float speed = FocusSettings.FocusSmoothingInterpSpeed;
  // The first update has nothing to ease from.
  if (!FocusSettings.bSmoothFocusChanges || !bFocusInitialized || speed <= 0.0f || DeltaTime <= 0.0f) {
    CurrentFocusDistance = desired;
  } else {
    // The cap at 1 prevents overshooting on long frames. At speed 8, a frame of 0.05 s closes 0.4
    // of the gap, while one of 0.25 s would give 2 and is held to 1, landing exactly on the
    // target.
    const float step = std::clamp(DeltaTime * speed, 0.0f, 1.0f);
    CurrentFocusDistance += (desired - CurrentFocusDistance) * step;
  }
  bFocusInitialized = true;
}

void UCineCameraComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                         FActorComponentTickFunction* ThisTickFunction) {
  // The lens and sensor fields are public, so values written without a setter are clamped and
  // derived here.
  RecalcDerivedData();
  UpdateCameraLens(DeltaTime);
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
}

void UCineCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) {
  // The focus moves in the tick only, so a view taken between ticks does not step it twice.
  RecalcDerivedData();
  Super::GetCameraView(DeltaTime, DesiredView);
  DesiredView.FocalLength = CurrentFocalLength;
  DesiredView.Aperture = CurrentAperture;
  DesiredView.FocusDistance = CurrentFocusDistance;
}
