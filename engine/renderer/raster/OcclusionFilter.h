#pragma once
// The occlusion terms are traced with a few rays per pixel; alone they would
// leave grain. The tiles resolve them apart from the rest of the light, and
// this pass smooths the share of the environment's light that gets through
// across neighbouring pixels of the same surface (an edge-aware a-trous
// filter guided by position and normal) before it lights the pixels.

#include <vector>

#include "engine/renderer/raster/RasterFrame.h"

namespace kelvo::renderer::raster {

// The frame's resolved pixels in parts, one entry per pixel.
struct FOcclusionLayers {
  std::vector<FLinearColor> Rest;         // light no occlusion ray decides, exposure applied
  std::vector<FLinearColor> Open;         // the environment's light as if unblocked, exposure applied
  std::vector<float> Visibility;          // share (0..1) of Open that gets through, as traced
  std::vector<float> GroundCover;         // share of the pixel's samples on the shadow-catching ground
  std::vector<FVec3f> Position, Normal;   // the guide: the first sample's surface
  // 0 where the first sample meets no surface (the sky): not filtered; 2
  // where the pixel's samples meet several surfaces: it takes from its first
  // sample's surface around it but lends to no neighbour.
  std::vector<uint8> bGuided;

  explicit FOcclusionLayers(size_t NumPixels);
};

// Width * Height pixels of Layers into Out.Pixels (and Out.ShadowOpacity
// when it is sized): Rest + Open * the filtered visibility.
void ComposeFiltered(const FFrame& Fr, const FOcclusionLayers& Layers, FRenderedImage& Out);

// The filtered visibility alone: Width x Height values, seen from Eye. No
// pixel takes from points farther than about Reach from its own: a contact
// shadow keeps its shape where each pixel spans much of the scene.
std::vector<float> FilterVisibility(const FOcclusionLayers& Layers, const FVec3f& Eye, float Reach, int32 Width,
                                    int32 Height);

// The reach the rasteriser filters with, for a scene of this size.
inline constexpr float kFilterReachShare = 0.03f;

}  // namespace kelvo::renderer::raster
