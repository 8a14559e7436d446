#pragma once
// The deferred pass's renderer: a tiled CPU rasteriser.
//
// Each frame the meshes are projected, clipped at the near plane and binned
// into 32x32 pixel tiles; worker threads take tiles one at a time. Inside a
// tile every anti-aliasing sample keeps the nearest opaque or masked
// triangle (masked ones test their opacity against the cutoff), then each
// sample is shaded once and translucent triangles are blended over it back
// to front. Shadows are ray-cast against a BVH of the shadow casters (see
// ShadowBVH.h); sphere and rect lights soften them as the samples (spatial,
// or temporal across calls) spread over the light. Output is linear scene
// radiance, scaled by the camera's exposure bias; the sRGB or colour-space
// step belongs to the output. Depth of field builds up only across calls:
// each call looks from one point of the lens (temporal index 0 from its
// centre), so a caller accumulating temporal samples sees the blur. Not
// drawn: refraction.
//
// Settings.Progress hears the share of the image's tiles done.
//
// Keep one renderer for a job: it holds the prefiltered environment, the
// textures' mip chains and the shadow BVH from frame to frame while their
// sources stay the same. Render is const and its caches are locked.

#include "engine/renderer/EnvironmentLighting.h"
#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/raster/ShadowCache.h"

namespace kelvo::renderer {

class FRasterizer : public IRenderer {
 public:
  bool Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
              FString& Error) const override;

  // The sub-pixel position (each coordinate in [0, 1)) of anti-aliasing
  // sample Index of a frame: a seeded R2 low-discrepancy sequence, offset by
  // the temporal sample index. Seed 0 puts the first sample on the pixel centre.
  static FVec2f SamplePosition(int32 Index, int32 SamplesPerPixel, uint32 Seed, int32 TemporalSampleIndex);

  // The most anti-aliasing samples per pixel of one call.
  static constexpr int32 kMaxSpatialSamples = 64;
  // Whether the camera blurs out of focus: then every call looks from one point of the
  // lens, and samples drawn in one call share that point.
  static bool HasDepthOfField(const FRenderCamera& Camera);

 private:
  // Work that outlives frames: the prefiltered environment, the textures'
  // completed mip chains and the shadow casters' BVH.
  FEnvironmentLightingCache EnvironmentCache;
  FTextureSamplerCache TextureCache;
  FShadowCasterCache ShadowCache;
};

}  // namespace kelvo::renderer
