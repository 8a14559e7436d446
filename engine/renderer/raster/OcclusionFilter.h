#pragma once
// The occlusion terms are traced with a few rays per pixel; alone they would
// leave grain. The tiles resolve them apart from the rest of the light, and
// this pass smooths the share of the environment's light that gets through
// across neighbouring pixels of the same surface (an edge-aware a-trous
// filter guided by position and normal) before it lights the pixels.

#include <memory>
#include <vector>

#include "engine/renderer/raster/RasterFrame.h"

namespace kelvo::renderer::raster {

// One pixel's parts, as the tiles resolve them (the rest of the light goes
// straight into the image). Trivial on purpose: a frame's worth is not
// cleared before the tiles write every pixel of it.
struct FOcclusionPixel {
  float Open[3];      // the environment's light as if unblocked, exposure applied
  float Visibility;   // share (0..1) of Open that gets through, as traced
  float GroundCover;  // share of the pixel's samples on the shadow-catching ground
  float Position[3];  // the guide: the first sample's surface point and smooth normal
  float Normal[3];
  // 0 where the first sample meets no surface (the sky): not filtered; 2
  // where the pixel's samples meet several surfaces: it takes from its first
  // sample's surface around it but lends to no neighbour; 1 otherwise.
  uint8 Guide;

  FVec3f GuidePosition() const { return {Position[0], Position[1], Position[2]}; }
  FVec3f GuideNormal() const { return {Normal[0], Normal[1], Normal[2]}; }
  void SetGuide(const FVec3f& P, const FVec3f& N) {
    Position[0] = P.X, Position[1] = P.Y, Position[2] = P.Z;
    Normal[0] = N.X, Normal[1] = N.Y, Normal[2] = N.Z;
    Guide = 1;
  }
};

struct FOcclusionLayers {
  explicit FOcclusionLayers(size_t NumPixels) : Pixels(new FOcclusionPixel[NumPixels]) {}
  std::unique_ptr<FOcclusionPixel[]> Pixels;
};

// The filtered visibility of Width x Height pixels seen from Eye. No pixel
// takes from points farther than about Reach from its own: a contact shadow
// keeps its shape where each pixel spans much of the scene.
std::vector<float> FilterVisibility(const FOcclusionPixel* Pixels, const FVec3f& Eye, float Reach, int32 Width,
                                    int32 Height);

// The reach the rasteriser filters with, as a share of the scene's size.
inline constexpr float kFilterReachShare = 0.03f;

// Adds Open times the filtered visibility to Out.Pixels (which holds the
// rest of the light) and fills Out.ShadowOpacity when it is sized.
void ComposeFiltered(const FFrame& Fr, const FOcclusionLayers& Layers, FRenderedImage& Out);

}  // namespace kelvo::renderer::raster
