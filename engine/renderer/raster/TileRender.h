#pragma once
// The per-tile work: visibility of every anti-aliasing sample, then shading,
// translucent blending, coverage and the centre stencil.

#include "engine/renderer/raster/RasterFrame.h"

namespace kelvo::renderer::raster {

struct FOcclusionLayers;

// Fills the tile's pixels of Layers and of Out's pixels (the light the
// occlusion filter leaves alone), coverage and stencil (all already sized);
// tiles may run on any threads at once.
void RenderTile(const FFrame& Fr, int32 TileX, int32 TileY, FOcclusionLayers& Layers, FRenderedImage& Out);

}  // namespace kelvo::renderer::raster
