#pragma once
// Ray-traced occlusion of the environment for the rasteriser, on the shadow
// casters' BVH: how much of the environment's light a surface point sees past
// the scene (ambient occlusion), and how much of all light reaches a point of
// the backdrop's ground (its contact shadow). A few rays per anti-aliasing
// sample; the rays walk a low-discrepancy sequence over the frame's samples,
// rotated per pixel, so the noise averages out as samples accumulate.

#include <vector>

#include "engine/renderer/raster/RasterFrame.h"

namespace kelvo::renderer::raster {

// Where a pixel's rays start in the sequence: the frame's samples so far.
struct FOcclusionSeed {
  uint32 Pixel = 0;       // hashed from the pixel and the frame's seed
  uint32 FirstIndex = 0;  // the sample's index among all samples of the frame
};
FOcclusionSeed MakeOcclusionSeed(const FFrame& Fr, int32 PX, int32 PY, int32 Sample);

// Environment occlusion rays per sample and their reach (a share of the scene's size).
inline constexpr int32 kOcclusionRays = 2;
inline constexpr float kOcclusionReach = 0.5f;
// Shadow-catcher rays per sample of the ground.
inline constexpr int32 kGroundRays = 4;

// Share (0..1) of the cosine-weighted hemisphere about N that no caster
// blocks within the occlusion reach; 1 without casters.
float EnvironmentVisibility(const FFrame& Fr, const FVec3f& P, const FVec3f& GeoN, const FVec3f& N,
                            const FOcclusionSeed& Seed);

// The environment's luminance in each cell of the unit square that
// CosineDirectionAboutUp maps onto the sky, a cell's mean of a few
// directions: the ground's rays weigh themselves by it without a lookup.
inline constexpr int32 kGroundSkyCells = 32;
std::vector<float> GroundSkyLuminance(const FRenderEnvironment& Env);

// Share (0..1) of the environment's and the lights' light that reaches the
// ground point P; 1 where nothing is in the way.
float GroundLightShare(const FFrame& Fr, const FVec3f& P, const FOcclusionSeed& Seed, FVec2f LightSample);

}  // namespace kelvo::renderer::raster
