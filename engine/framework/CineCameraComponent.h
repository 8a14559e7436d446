#pragma once
// UCineCameraComponent: a camera described as a film camera is. The field of
// view follows from the focal length and the sensor (filmback); the lens
// limits the focal length and aperture; the focus settings give the distance
// at which the picture is sharp, worked out every tick.

#include "engine/framework/CameraComponent.h"

class AActor;

// The sensor, in millimetres. The defaults are a 16:9 digital film sensor.
struct FCameraFilmbackSettings {
  float SensorWidth = 23.76f;
  float SensorHeight = 13.365f;
  // Width over height; kept in step by the component.
  float SensorAspectRatio = 23.76f / 13.365f;
};

// What the lens allows: focal lengths in millimetres, apertures as f-stops,
// focus distance in world units.
struct FCameraLensSettings {
  float MinFocalLength = 4.0f;
  float MaxFocalLength = 1000.0f;
  float MinFStop = 1.2f;
  float MaxFStop = 22.0f;
  float MinimumFocusDistance = 15.0f;
  int32 DiaphragmBladeCount = 7;
};

enum class ECameraFocusMethod : uint8 {
  // ManualFocusDistance plus FocusOffset.
  Manual,
  // The distance to a tracked actor (or point) plus FocusOffset.
  Tracking,
  // No depth of field: the focus distance is 0.
  Disable,
};

struct FCameraTrackingFocusSettings {
  // Null means RelativeOffset is a world position.
  TWeakObjectPtr<AActor> ActorToTrack;
  // In the tracked actor's space.
  FVector RelativeOffset;
};

struct FCameraFocusSettings {
  ECameraFocusMethod FocusMethod = ECameraFocusMethod::Manual;
  // World units (1000 m by default).
  float ManualFocusDistance = 100000.0f;
  FCameraTrackingFocusSettings TrackingFocusSettings;
  // Added to the distance the method gives.
  float FocusOffset = 0.0f;
  // Eases the focus distance towards its target instead of jumping.
  bool bSmoothFocusChanges = false;
  // How fast smoothing closes the gap (per second); 0 or less jumps.
  float FocusSmoothingInterpSpeed = 8.0f;
};

class UCineCameraComponent : public UCameraComponent {
  KELVO_CLASS(UCineCameraComponent, UCameraComponent)

 public:
  UCineCameraComponent();

  FCameraFilmbackSettings Filmback;
  FCameraLensSettings LensSettings;
  FCameraFocusSettings FocusSettings;
  // Millimetres, kept within the lens's range.
  float CurrentFocalLength = 35.0f;
  // f-stop, kept within the lens's range.
  float CurrentAperture = 2.8f;
  // Where the picture is sharp, in world units; worked out from FocusSettings
  // each tick and read only.
  float CurrentFocusDistance = 0.0f;

  // 2·atan(sensor size / 2 / focal length), in degrees; 0 without a focal length.
  float GetHorizontalFieldOfView() const;
  float GetVerticalFieldOfView() const;
  // Picks the focal length that gives this horizontal field of view.
  void SetFieldOfView(float InFieldOfView) override;
  void SetCurrentFocalLength(float InFocalLength);
  void SetCurrentAperture(float InAperture);
  void SetFilmback(const FCameraFilmbackSettings& InFilmback);
  void SetLensSettings(const FCameraLensSettings& InLensSettings);
  // Takes effect at once unless focus changes are smoothed (then over the ticks).
  void SetFocusSettings(const FCameraFocusSettings& InFocusSettings);
  // The focus distance the settings ask for, seen from InLocation, before smoothing.
  float GetDesiredFocusDistance(const FVector& InLocation) const;

  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) override;

 protected:
  // Clamps the lens values and derives FieldOfView and AspectRatio from them.
  void RecalcDerivedData();
  // Moves CurrentFocusDistance to the desired one (eased when smoothing is on).
  void UpdateCameraLens(float DeltaTime);

 private:
  bool bFocusInitialized = false;
};
