#pragma once
// A material evaluated at one shaded point: textures sampled with the
// point's UV footprint, the normal map applied, and the result turned into
// the surface the lighting reads.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/raster/Shading.h"

namespace kelvo::renderer {

// What the mesh gives at the shaded point, interpolated.
struct FSurfaceInputs {
  FVec3f Position;
  FVec3f Normal;     // unit, already turned to the viewer's side
  FVec3f GeoNormal;  // unit, viewer's side
  FVec3f View;       // unit, towards the eye
  FVec4f Tangent;    // xyz unit tangent, w bitangent sign; xyz zero when unknown
  FVec2f UV, dUVdx, dUVdy;
  FLinearColor VertexColor{1, 1, 1, 1};
};

// The material the rasteriser draws where a mesh names none: mid grey, rough, not metallic.
const FRenderMaterial& DefaultRenderMaterial();

// Opacity at the point (base colour alpha, map alpha and vertex alpha).
float EvaluateOpacity(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfaceInputs& In);

FSurface EvaluateSurface(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfaceInputs& In);

}  // namespace kelvo::renderer
