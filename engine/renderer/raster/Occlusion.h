#pragma once
// Ray-traced occlusion of the environment for the rasteriser, on the shadow
// casters' BVH: how much of the environment's light a surface point sees past
// the scene (ambient occlusion), and how much of all light reaches a point of
// the backdrop's ground (its contact shadow). A few rays per anti-aliasing
// sample; the rays walk a low-discrepancy sequence over the frame's samples,
// shifted per pixel by a low-discrepancy pattern over the image, so that
// neighbouring pixels ask different directions and the edge-aware filter
// (OcclusionFilter.h) averages them into a smooth term.

#include <vector>

#include "engine/renderer/raster/RasterFrame.h"

namespace kelvo::renderer::raster {

// Where a pixel's rays start in the sequence: the frame's samples so far.
struct FOcclusionSeed {
  FVec2f Shift{0, 0};     // the pixel's shift of the sequence, from its place and the frame's seed
  uint32 FirstIndex = 0;  // the sample's index among all samples of the frame
};
FOcclusionSeed MakeOcclusionSeed(const FFrame& Fr, int32 PX, int32 PY, int32 Sample);
// For rays traced once for a whole pixel: they walk the sequence by the
// frame's temporal sample (the calls a caller accumulates).
FOcclusionSeed MakePixelSeed(const FFrame& Fr, int32 PX, int32 PY);

// Environment occlusion rays per sample and their reach (a share of the scene's size).
inline constexpr int32 kOcclusionRays = 1;
inline constexpr float kOcclusionReach = 0.5f;
// The ground's shadow-catcher rays: packets of four, traced once a pixel
// (the filter smooths what they find across the ground), two rays for each
// of the pixel's samples and never fewer than twice kMinRaysPerPixel: the
// contact shadow is the one a viewer looks for.
inline constexpr int32 kGroundRays = 4;
int32 GroundPacketsPerPixel(int32 SamplesPerPixel);
// Fewer samples per pixel trace more rays each, so that a pixel never has
// fewer than this many of either kind (a view draws one sample a pass).
// The filter makes a few rays a pixel enough.
inline constexpr int32 kMinRaysPerPixel = 4;
int32 OcclusionRaysPerSample(int32 SamplesPerPixel);

// How much of the environment's light from the cosine-weighted hemisphere
// about N arrives, from the rays that no caster blocks within the occlusion
// reach: Open, their share (0..1), for the reflection, whose lookup already
// meets the backdrop; Diffuse, for the irradiance, each open ray weighed,
// where the backdrop is drawn and the ray meets its ground, by what the
// ground shows there (the environment projected onto it) against what the
// environment's irradiance assumed from that direction. 1 without casters.
// The resolve keeps a visibility at most 1, so a ground brighter than the
// environment's lower half does not brighten the surface (a studio's floor
// is the darker).
struct FEnvironmentOpenness {
  float Open = 1.0f;
  float Diffuse = 1.0f;
};
FEnvironmentOpenness EnvironmentVisibility(const FFrame& Fr, const FVec3f& P, const FVec3f& GeoN, const FVec3f& N,
                                           const FOcclusionSeed& Seed);

// The environment's luminance in each cell of the unit square that
// CosineDirectionAboutUp maps onto the sky, a cell's mean of a few
// directions: the ground's rays weigh themselves by it without a lookup.
inline constexpr int32 kGroundSkyCells = 32;
std::vector<float> GroundSkyLuminance(const FRenderEnvironment& Env);

// What the environment's light does at a ground point: how much would reach
// it unblocked (irradiance, a luminance) and the share (0..1) that arrives.
struct FGroundSky {
  double Total = 0.0;
  float Arrives = 1.0f;
};
FGroundSky TraceGroundSky(const FFrame& Fr, const FVec3f& P, const FOcclusionSeed& Seed);

// How the light that would reach the ground point P unblocked splits, and
// what of it arrives: the environment's share of it (Sky, traced apart, the
// part the occlusion filter smooths) and the share of it that arrives from
// the lights (their shadow rays, sharp, for this sample's LightSample).
// Where nothing is in the way the environment and light parts arrive whole.
struct FGroundLight {
  float EnvironmentWeight = 1.0f;   // share of all the unblocked light that the environment brings
  float EnvironmentArrives = 1.0f;  // share (0..1) of the environment's light that arrives
  float LightsArrive = 0.0f;        // share of all the unblocked light that arrives from the lights
  // The share of all of it that arrives.
  float Ratio() const { return EnvironmentWeight * EnvironmentArrives + LightsArrive; }
};
FGroundLight GroundLightShare(const FFrame& Fr, const FVec3f& P, const FGroundSky& Sky, FVec2f LightSample);

}  // namespace kelvo::renderer::raster
