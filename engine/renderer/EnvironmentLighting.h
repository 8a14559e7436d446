#pragma once
// Image-based lighting prefiltered on the CPU from an equirect environment:
// diffuse irradiance as nine spherical-harmonic coefficients, a GGX
// prefiltered specular chain by roughness, and the split-sum BRDF table.
// Everything is in the environment's own frame and without its intensity:
// callers turn world directions with EnvironmentLocalDirection and scale.

#include <memory>
#include <vector>

#include "engine/renderer/EnvironmentCache.h"
#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

class FEnvironmentLighting {
 public:
  explicit FEnvironmentLighting(const FRenderEnvironment& Env);

  // Outgoing radiance of a white Lambertian surface facing LocalNormal
  // (irradiance / pi): a uniform environment of radiance L gives L.
  FLinearColor Diffuse(const FVec3f& LocalNormal) const;
  // Radiance around LocalReflection averaged by a GGX lobe of this roughness.
  FLinearColor Specular(const FVec3f& LocalReflection, float Roughness) const;

  static constexpr int32 NumSpecularLevels = 6;  // roughness 0, 0.2, ... 1

 private:
  struct FImage {
    int32 Width = 0, Height = 0;
    std::vector<FLinearColor> Pixels;
  };
  float SH[9][3] = {};
  FRenderEnvironment Source;   // level 0: the image itself (intensity 1, no rotation)
  std::vector<FImage> Levels;  // levels 1 .. NumSpecularLevels - 1
};

// Split-sum environment BRDF: the specular reflectance of an environment
// lobe is F0 * Scale + Bias, from a table computed once.
struct FEnvBRDF {
  float Scale = 1.0f, Bias = 0.0f;
};
FEnvBRDF EnvironmentBRDF(float NoV, float Roughness);

// Prefiltered lighting per environment pixel buffer.
class FEnvironmentLightingCache {
 public:
  // Null for an invalid environment.
  std::shared_ptr<const FEnvironmentLighting> Get(const FRenderEnvironment& Env) const {
    return Env.IsValid() ? Cache.Get(Env) : nullptr;
  }

 private:
  TEnvironmentCache<FEnvironmentLighting> Cache;
};

}  // namespace kelvo::renderer
