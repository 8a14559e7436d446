#pragma once
// The camera parameters an animation keys, in the order of every values
// array, and their names as JSON keys.

#include <cstdint>

#include "engine/core/String.h"
#include "engine/core/Types.h"

enum class ECameraCurve : std::uint8_t {
  CC_Yaw = 0,
  CC_Pitch = 1,
  CC_TargetX = 2,
  CC_TargetY = 3,
  CC_TargetZ = 4,
  CC_FocalLength = 5,
  CC_Distance = 6,
  CC_FocusOffset = 7,
  CC_Aperture = 8,
  CC_SubjectPitch = 9,
  CC_SubjectYaw = 10,
  CC_SubjectRoll = 11,
};

inline constexpr int32 NumCameraCurves = 12;

// "Yaw", "TargetX", ... for a curve index; empty outside 0..11.
FString GetCameraCurveName(int32 CurveIndex);
inline FString GetCameraCurveName(ECameraCurve Curve) { return GetCameraCurveName(static_cast<int32>(Curve)); }
