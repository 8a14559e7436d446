/*
 * Maps an image position to a primary ray. The constructor reduces the camera to unit axes, the
 * half extents of the image plane and a lens radius, and GenerateRay only scales and combines
 * these. A lens radius of zero selects the pinhole.
 */
#include "engine/renderer/pathtracer/LensCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::renderer::pathtracer {

FLensCamera::FLensCamera(const FRenderCamera& InCamera, int32 Width, int32 Height)
    : Camera(InCamera),
      Forward(Normalize(InCamera.Forward)),
      Right(Normalize(InCamera.Right)),
      Up(Normalize(InCamera.Up)),
      ImageWidth(float(std::max(Width, 1))),
      ImageHeight(float(std::max(Height, 1))) {
  const float Aspect = ImageHeight / ImageWidth;
  if (Camera.bOrthographic) {
    HalfWidth = 0.5f * Camera.OrthoWidth;
  } else {
    // The limits keep the tangent finite and positive. HalfWidth is measured at unit distance, so
    // 90 degrees gives 1.
    const float Fov = std::clamp(Camera.HorizontalFovDegrees, 0.01f, 179.0f);
    HalfWidth = std::tan(0.5f * Fov * std::numbers::pi_v<float> / 180.0f);
    // Aperture diameter in mm is focal length over f-stop; the scene is in cm.
    if (Camera.ApertureFStop > 0.0f && Camera.FocalLengthMm > 0.0f && Camera.FocusDistance > 0.0f)
      LensRadiusCm = 0.5f * (Camera.FocalLengthMm / Camera.ApertureFStop) * 0.1f;
  }
  HalfHeight = HalfWidth * Aspect;
}

FCameraRay FLensCamera::GenerateRay(float X, float Y, float LensU, float LensV) const {
  const float Sx = (2.0f * X / ImageWidth - 1.0f) * HalfWidth;
  // Y grows downwards in the image but along Up in the scene, hence the reversed sign: Y = 0 gives
  // +HalfHeight.
  const float Sy = (1.0f - 2.0f * Y / ImageHeight) * HalfHeight;
  if (Camera.bOrthographic) return {Camera.Position + Right * Sx + Up * Sy, Forward};

  const FVec3f Dir = Normalize(Forward + Right * Sx + Up * Sy);
  if (LensRadiusCm <= 0.0f) return {Camera.Position, Dir};
  // Everything on the plane at the focus distance stays sharp.
  const FVec3f Focus = Camera.Position + Dir * (Camera.FocusDistance / Dot(Dir, Forward));
  // The square root spreads points evenly over the lens area: a quarter of the samples fall within
  // half the radius.
  const float R = LensRadiusCm * std::sqrt(LensU);
  const float Phi = 2.0f * std::numbers::pi_v<float> * LensV;
  const FVec3f Origin = Camera.Position + Right * (R * std::cos(Phi)) + Up * (R * std::sin(Phi));
  return {Origin, Normalize(Focus - Origin)};
}

}  // namespace kelvo::renderer::pathtracer
