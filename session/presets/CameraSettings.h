#pragma once
// FCameraSettings: the camera around the subject. The content's pawn keeps one
// as CurrentCameraSettings; generated level sequences drive its fields.

#include "engine/core/Math.h"

struct FCameraSettings {
  float Pitch = -0.5f;
  float Yaw = 0.0f;
  float Distance = 1600.0f;
  // The point the camera looks at.
  FVector Location{0.5, 0.5, 0.5};
  float FocalLength = 45.0f;
  float FocusOffset = 0.0f;
  float Aperture = 2.8f;
  float SubjectPitch = 0.0f;
  float SubjectYaw = 0.0f;
  float SubjectRoll = 0.0f;
};
