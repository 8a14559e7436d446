#pragma once
// One camera sample through the scene: BSDF sampling with next-event
// estimation to the lights and the environment (multiple importance sampling
// against the BSDF for the latter), stochastic alpha, Russian roulette; glossy
// lobes blurred after diffuse scatters and indirect light clamped, so that
// caustics do not leave fireflies.

#include <limits>

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/pathtracer/EnvironmentSampler.h"
#include "engine/renderer/pathtracer/LensCamera.h"
#include "engine/renderer/pathtracer/PathSampler.h"
#include "engine/renderer/pathtracer/PathTracerScene.h"
#include "engine/renderer/pathtracer/SurfaceBsdf.h"

namespace kelvo::renderer::pathtracer {

struct FPathSample {
  FRgb Radiance;
  bool bPrimaryHit = false;  // the camera ray met a surface (not passed through)
  uint8 Stencil = 0;         // of that surface
  float Shadow = 0.0f;       // 1 - the light share where the camera ray met the backdrop's ground
  // What the camera ray met first, for the denoiser: the albedo (for the
  // environment and the backdrop, the radiance before any shadow), the
  // shading normal facing the camera and the distance (infinite, with a zero
  // normal, when no surface was met).
  FRgb Albedo;
  FVec3f Normal;
  float Depth = std::numeric_limits<float>::infinity();
};

class FPathIntegrator {
 public:
  FPathIntegrator(const FRenderScene& InScene, const FPathTracerScene& InTraced, const FTextureSet& InTextures,
                  const FEnvironmentSampler& InEnvironment, int32 InMaxBounces);

  // The sampler's first four dimensions belong to the camera (pixel, lens);
  // each surface the path meets takes DimensionsPerVertex() from there on.
  FPathSample Trace(const FCameraRay& Ray, FPathSampler& Random) const;
  uint32 DimensionsPerVertex() const noexcept { return VertexDimensions; }
  // Stencil of the nearest surface along the ray that the camera sees
  // (not masked out, not the back of a one-sided surface).
  uint8 NearestStencil(const FCameraRay& Ray) const;

 private:
  FRgb DirectLight(const FSurfaceBsdf& Bsdf, const FVec3f& P, const FVec3f& Ng, const FVec3f& Wo, FPathSampler& Random,
                   uint32 FirstDimension) const;
  // Radiance of the rect lights a BSDF-sampled ray meets before TFar, weighed
  // against light sampling.
  FRgb RectLightsAlong(const FVec3f& Origin, const FVec3f& Dir, float TFar, bool bPrevDelta, float PrevPdf) const;
  // Share (0..1) of the environment's and the lights' light that reaches a
  // point of the backdrop's ground (the shadow catcher).
  float GroundLightShare(const FVec3f& P, FPathSampler& Random, uint32 FirstDimension) const;
  // Fraction of light that reaches P + Wi * Distance from P (shadow ray).
  float Visibility(const FVec3f& P, const FVec3f& Ng, const FVec3f& Wi, float Distance) const;

  const FRenderScene& Scene;
  const FPathTracerScene& Traced;
  const FTextureSet& Textures;
  const FEnvironmentSampler& Environment;
  int32 MaxBounces;
  uint32 VertexDimensions;
};

// A ray origin just off the surface on the side Wi leaves by.
FVec3f OffsetRayOrigin(const FVec3f& P, const FVec3f& Ng, const FVec3f& Wi);

}  // namespace kelvo::renderer::pathtracer
