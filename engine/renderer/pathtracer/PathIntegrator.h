#pragma once
// One camera sample through the scene: BSDF sampling with next-event
// estimation to the lights and the environment (multiple importance sampling
// against the BSDF for the latter), stochastic alpha, Russian roulette.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/pathtracer/EnvironmentSampler.h"
#include "engine/renderer/pathtracer/LensCamera.h"
#include "engine/renderer/pathtracer/PathRandom.h"
#include "engine/renderer/pathtracer/PathTracerScene.h"
#include "engine/renderer/pathtracer/SurfaceBsdf.h"

namespace kelvo::renderer::pathtracer {

struct FPathSample {
  FRgb Radiance;
  bool bPrimaryHit = false;  // the camera ray met a surface (not passed through)
  uint8 Stencil = 0;         // of that surface
};

class FPathIntegrator {
 public:
  FPathIntegrator(const FRenderScene& InScene, const FPathTracerScene& InTraced, const FTextureSet& InTextures,
                  const FEnvironmentSampler& InEnvironment, int32 InMaxBounces);

  FPathSample Trace(const FCameraRay& Ray, FPathRandom& Random) const;
  // Stencil of the nearest surface along the ray that the camera sees
  // (not masked out, not the back of a one-sided surface).
  uint8 NearestStencil(const FCameraRay& Ray) const;

 private:
  FRgb DirectLight(const FSurfaceBsdf& Bsdf, const FVec3f& P, const FVec3f& Ng, const FVec3f& Wo,
                   FPathRandom& Random) const;
  // Radiance of the rect lights a BSDF-sampled ray meets before TFar, weighed
  // against light sampling.
  FRgb RectLightsAlong(const FVec3f& Origin, const FVec3f& Dir, float TFar, bool bPrevDelta, float PrevPdf) const;
  // Fraction of light that reaches P + Wi * Distance from P (shadow ray).
  float Visibility(const FVec3f& P, const FVec3f& Ng, const FVec3f& Wi, float Distance) const;

  const FRenderScene& Scene;
  const FPathTracerScene& Traced;
  const FTextureSet& Textures;
  const FEnvironmentSampler& Environment;
  int32 MaxBounces;
};

// A ray origin just off the surface on the side Wi leaves by.
FVec3f OffsetRayOrigin(const FVec3f& P, const FVec3f& Ng, const FVec3f& Wi);

}  // namespace kelvo::renderer::pathtracer
