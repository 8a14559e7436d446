#pragma once
// A material resolved at one surface point: textures read, the shading
// normal bent by the normal map, and the parameters turned into BSDF lobes.
// The conventions are the rasteriser's (vertex colour tints the base colour,
// unlit surfaces show base colour plus emissive, the diffuse keeps what the
// specular lobe leaves), so both renderers draw the same material alike.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/pathtracer/PathTracerScene.h"
#include "engine/renderer/pathtracer/SurfaceBsdf.h"

namespace kelvo::renderer::pathtracer {

struct FShadedSurface {
  // Fraction of rays that meet the surface's lobes; the rest pass straight
  // through, or enter the glass when bGlass is set.
  float Coverage = 1.0f;
  bool bGlass = false;
  FSurfaceParams Lobes;
  FSurfaceParams Glass;
  FRgb Emission;
  bool bUnlit = false;  // emits only, reflects nothing
  FVec3f ShadingNormal;
};

// View points from the surface towards where the ray came from.
FShadedSurface ShadeSurface(const FRenderMaterial& Material, const FTextureSet& Textures, const FSurfacePoint& Point,
                            const FVec3f& View);

// What a shadow ray lets through at this point: 0 for a solid surface, 1
// for a masked-out texel, 1 - opacity for plain translucency. Glass casts a
// full shadow: light through it arrives only along sampled paths.
float ShadowTransmission(const FRenderMaterial& Material, const FTextureSet& Textures, const FSurfacePoint& Point);

}  // namespace kelvo::renderer::pathtracer
