#pragma once
// Small scenes the renderer tests draw.

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer::test {

inline FRenderMesh MakeSphere(const FVec3f& Centre, float Radius, int32 Rings = 48, int32 Segments = 96) {
  FRenderMesh M;
  constexpr float Pi = std::numbers::pi_v<float>;
  for (int32 R = 0; R <= Rings; ++R) {
    const float Theta = Pi * float(R) / float(Rings);
    for (int32 S = 0; S <= Segments; ++S) {
      const float Phi = 2.0f * Pi * float(S) / float(Segments);
      const FVec3f N{std::sin(Theta) * std::cos(Phi), std::sin(Theta) * std::sin(Phi), std::cos(Theta)};
      M.Positions.push_back(Centre + N * Radius);
      M.Normals.push_back(N);
      M.UV0.push_back({float(S) / float(Segments), float(R) / float(Rings)});
    }
  }
  for (int32 R = 0; R < Rings; ++R)
    for (int32 S = 0; S < Segments; ++S) {
      const uint32 A = uint32(R * (Segments + 1) + S), B = A + 1, C = A + uint32(Segments + 1), D = C + 1;
      M.Indices.insert(M.Indices.end(), {A, C, B, B, C, D});
    }
  return M;
}

// A square in the plane X = X0 facing -X (towards a camera on the -X side), Half wide,
// centred on (Y, Z); UVs run 0..Tiles left to right and top to bottom.
inline FRenderMesh MakeWall(float X0, float Half, float Y = 0.0f, float Z = 0.0f, float Tiles = 1.0f) {
  FRenderMesh M;
  M.Positions = {{X0, Y - Half, Z + Half}, {X0, Y + Half, Z + Half}, {X0, Y + Half, Z - Half}, {X0, Y - Half, Z - Half}};
  M.Normals.assign(4, {-1, 0, 0});
  M.UV0 = {{0, 0}, {Tiles, 0}, {Tiles, Tiles}, {0, Tiles}};
  M.Indices = {0, 1, 2, 0, 2, 3};
  return M;
}

// A horizontal square at height Z facing up.
inline FRenderMesh MakeFloor(float Z, float Half, float CX = 0.0f, float CY = 0.0f) {
  FRenderMesh M;
  M.Positions = {{CX - Half, CY - Half, Z}, {CX + Half, CY - Half, Z}, {CX + Half, CY + Half, Z}, {CX - Half, CY + Half, Z}};
  M.Normals.assign(4, {0, 0, 1});
  M.UV0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  M.Indices = {0, 1, 2, 0, 2, 3};
  return M;
}

inline FRenderEnvironment UniformEnvironment(float L, int32 W = 32, int32 H = 16) {
  FRenderEnvironment Env;
  Env.Width = W;
  Env.Height = H;
  Env.Pixels = std::make_shared<const std::vector<FLinearColor>>(size_t(W) * H, FLinearColor(L, L, L, 1));
  return Env;
}

// Looking along +X from X = -Distance.
inline FRenderCamera FrontCamera(float Distance, float FovDegrees = 40.0f) {
  FRenderCamera C;
  C.Position = {-Distance, 0, 0};
  C.HorizontalFovDegrees = FovDegrees;
  return C;
}

inline FRenderMaterial Diffuse(const FLinearColor& Colour, float Roughness = 1.0f) {
  FRenderMaterial M;
  M.BaseColor = Colour;
  M.Metallic = 0.0f;
  M.Roughness = Roughness;
  return M;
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
