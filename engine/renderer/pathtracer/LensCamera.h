#pragma once
// Primary rays of the cine camera: a pinhole, an orthographic view, or a thin
// lens whose aperture (focal length over f-stop) blurs what lies off the
// focus distance.

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer::pathtracer {

struct FCameraRay {
  FVec3f Origin;
  FVec3f Direction;  // unit
};

class FLensCamera {
 public:
  FLensCamera(const FRenderCamera& Camera, int32 Width, int32 Height);

  // (X, Y) in pixels from the top-left corner of the image; (LensU, LensV)
  // in [0, 1) pick the point on the aperture.
  FCameraRay GenerateRay(float X, float Y, float LensU, float LensV) const;
  float LensRadius() const noexcept { return LensRadiusCm; }

 private:
  FRenderCamera Camera;
  FVec3f Forward, Right, Up;
  float ImageWidth, ImageHeight;
  float HalfWidth = 1.0f;  // tan(fov / 2) or half the ortho width
  float HalfHeight = 1.0f;
  float LensRadiusCm = 0.0f;
};

}  // namespace kelvo::renderer::pathtracer
