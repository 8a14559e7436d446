#pragma once
// Small scenes the renderer tests draw.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/testing/TestMeshes.h"

namespace kelvo::renderer::test {

using fixtures::MakeFloor;
using fixtures::MakeSphere;
using fixtures::UniformEnvironment;

// A square in the plane X = X0 facing -X (towards a camera on the -X side), Half wide,
// centred on (Y, Z); UVs run 0..Tiles left to right and top to bottom.
inline FRenderMesh MakeWall(float X0, float Half, float Y = 0.0f, float Z = 0.0f, float Tiles = 1.0f) {
  FRenderMesh M = fixtures::MakeQuad({X0, Y - Half, Z + Half}, {X0, Y + Half, Z + Half}, {X0, Y + Half, Z - Half},
                                     {X0, Y - Half, Z - Half});
  for (FVec2f& UV : M.UV0) UV = {UV.X * Tiles, UV.Y * Tiles};
  return M;
}

// Looking along +X from X = -Distance.
inline FRenderCamera FrontCamera(float Distance, float FovDegrees = 40.0f) {
  FRenderCamera C;
  C.Position = {-Distance, 0, 0};
  C.HorizontalFovDegrees = FovDegrees;
  return C;
}

inline FRenderMaterial Diffuse(const FLinearColor& Colour, float Roughness = 1.0f) {
  return fixtures::SurfaceMaterial(Colour, 0.0f, Roughness);
}

inline FRenderMaterial Unlit(const FLinearColor& Colour) {
  FRenderMaterial M;
  M.ShadingModel = EShadingModel::Unlit;
  M.BaseColor = Colour;
  return M;
}

inline const FLinearColor& PixelAt(const FRenderedImage& Img, int32 X, int32 Y) {
  return Img.Pixels[size_t(Y) * Img.Width + X];
}

}  // namespace kelvo::renderer::test
