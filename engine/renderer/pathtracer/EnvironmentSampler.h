#pragma once
// Importance sampling of the equirect environment: a 2D distribution over its
// pixels proportional to luminance times sin(theta), so that directions are
// picked by the light they bring rather than by the area of the image.
// Large images are binned into a coarser grid of cells, each weighted by the
// mean of its pixels; the distribution depends only on the pixels, so it is
// kept for as long as the same image is drawn.

#include <memory>
#include <vector>

#include "engine/renderer/EnvironmentCache.h"
#include "engine/renderer/RenderScene.h"
#include "engine/renderer/pathtracer/PathMath.h"

namespace kelvo::renderer::pathtracer {

class FEnvironmentDistribution {
 public:
  static constexpr int32 MaxWidth = 1024;
  static constexpr int32 MaxHeight = 512;

  explicit FEnvironmentDistribution(const FRenderEnvironment& Env);

  // False for an invalid or black image: nothing to sample.
  bool IsValid() const noexcept { return bValid; }
  int32 GetWidth() const noexcept { return Width; }
  int32 GetHeight() const noexcept { return Height; }

  // A point (U, V) of the equirect image, uniform within the cell picked.
  bool Sample(float U0, float U1, FVec2f& OutUV, float& OutCellProbability) const;
  float CellProbability(const FVec2f& UV) const;

 private:
  int32 Width = 0, Height = 0;
  bool bValid = false;
  std::vector<float> RowCdf;     // Height + 1, normalised
  std::vector<float> ColumnCdf;  // Height rows of Width + 1, each normalised
  // Where a search for U in [k / n, (k + 1) / n) may start, n the interval
  // count: a short walk from there replaces a binary search.
  std::vector<uint16> RowGuide;     // Height
  std::vector<uint16> ColumnGuide;  // Height rows of Width
};

// The distribution of recent frames, keyed by the environment's pixel buffer.
using FEnvironmentDistributionCache = TEnvironmentCache<FEnvironmentDistribution>;

struct FEnvironmentSample {
  FVec3f Direction;  // world space
  FRgb Radiance;
  float Pdf = 0.0f;  // solid angle
};

class FEnvironmentSampler {
 public:
  // Builds its own distribution.
  explicit FEnvironmentSampler(const FRenderEnvironment& InEnv);
  FEnvironmentSampler(const FRenderEnvironment& InEnv, std::shared_ptr<const FEnvironmentDistribution> InDistribution);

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
  std::shared_ptr<const FEnvironmentDistribution> Distribution;
  bool bCanSample = false;
  float CosRotation = 1.0f, SinRotation = 0.0f;
};

}  // namespace kelvo::renderer::pathtracer
