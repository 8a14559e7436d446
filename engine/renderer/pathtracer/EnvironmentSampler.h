#pragma once
// Importance sampling of the equirect environment: a 2D distribution over its
// pixels proportional to luminance times sin(theta), so that directions are
// picked by the light they bring rather than by the area of the image.

#include <vector>

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/pathtracer/PathMath.h"

namespace kelvo::renderer::pathtracer {

struct FEnvironmentSample {
  FVec3f Direction;  // world space
  FRgb Radiance;
  float Pdf = 0.0f;  // solid angle
};

class FEnvironmentSampler {
 public:
  explicit FEnvironmentSampler(const FRenderEnvironment& InEnv);

  // False for an invalid or black environment: nothing to sample.
  bool CanSample() const noexcept { return bCanSample; }
  // Radiance arriving from a world direction (rotation and intensity applied).
  FRgb Radiance(const FVec3f& WorldDirection) const;
  bool Sample(float U0, float U1, FEnvironmentSample& Out) const;
  // Solid-angle density with which Sample picks a world direction.
  float Pdf(const FVec3f& WorldDirection) const;

 private:
  FVec3f ToWorld(const FVec3f& Local) const;

  const FRenderEnvironment& Env;
  bool bCanSample = false;
  float CosRotation = 1.0f, SinRotation = 0.0f;
  std::vector<float> RowCdf;     // Height + 1, normalised
  std::vector<float> ColumnCdf;  // Height rows of Width + 1, each normalised
  std::vector<float> RowWeight;  // unnormalised row sums
  std::vector<float> PixelPmf;   // Width * Height, probability of each pixel
};

}  // namespace kelvo::renderer::pathtracer
