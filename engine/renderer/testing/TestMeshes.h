#pragma once
// Generated meshes, materials and lighting shared by both renderers' tests and benches.

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer::fixtures {

// Bumps on a sphere's radius: 1 + Amplitude * sin(PhiWaves * phi) * sin(ThetaWaves * theta).
struct FRipple {
  float Amplitude = 0.0f;
  float PhiWaves = 0.0f;
  float ThetaWaves = 0.0f;
};

// A UV sphere of Rings x Segments quads (two triangles each) with outward normals and UVs;
// Rings = 500, Segments = 1000 gives a million triangles.
inline FRenderMesh MakeSphere(const FVec3f& Centre, float Radius, int32 Rings = 48, int32 Segments = 96,
                              const FRipple& Ripple = {}) {
  constexpr float Pi = std::numbers::pi_v<float>;
  const size_t Vertices = size_t(Rings + 1) * size_t(Segments + 1);
  FRenderMesh M;
  M.Positions.reserve(Vertices);
  M.Normals.reserve(Vertices);
  M.UV0.reserve(Vertices);
  for (int32 R = 0; R <= Rings; ++R) {
    const float Theta = Pi * float(R) / float(Rings);
    for (int32 S = 0; S <= Segments; ++S) {
      const float Phi = 2.0f * Pi * float(S) / float(Segments);
      const FVec3f N{std::sin(Theta) * std::cos(Phi), std::sin(Theta) * std::sin(Phi), std::cos(Theta)};
      const float Bump = Ripple.Amplitude == 0.0f ? 1.0f
                                                  : 1.0f + Ripple.Amplitude * std::sin(Ripple.PhiWaves * Phi) *
                                                               std::sin(Ripple.ThetaWaves * Theta);
      M.Positions.push_back(Centre + N * (Radius * Bump));
      M.Normals.push_back(N);
      M.UV0.push_back({float(S) / float(Segments), float(R) / float(Rings)});
    }
  }
  const uint32 Row = uint32(Segments + 1);
  M.Indices.reserve(size_t(Rings) * size_t(Segments) * 6);
  for (uint32 R = 0; R < uint32(Rings); ++R)
    for (uint32 S = 0; S < uint32(Segments); ++S) {
      const uint32 A = R * Row + S, B = A + 1, C = A + Row, D = C + 1;
      M.Indices.insert(M.Indices.end(), {A, C, B, B, C, D});
    }
  return M;
}

// A quad from its four corners in order; normals are those of the winding, UVs run 0..1 from A.
inline FRenderMesh MakeQuad(const FVec3f& A, const FVec3f& B, const FVec3f& C, const FVec3f& D) {
  FRenderMesh M;
  M.Positions = {A, B, C, D};
  const FVec3f N = Normalize(Cross(B - A, C - A));
  M.Normals = {N, N, N, N};
  M.UV0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  M.Indices = {0, 1, 2, 0, 2, 3};
  return M;
}

// A horizontal square at height Z facing up, centred on (CX, CY).
inline FRenderMesh MakeFloor(float Z, float Half, float CX = 0.0f, float CY = 0.0f) {
  return MakeQuad({CX - Half, CY - Half, Z}, {CX + Half, CY - Half, Z}, {CX + Half, CY + Half, Z},
                  {CX - Half, CY + Half, Z});
}

// A default-lit surface of the given base colour, metalness and roughness.
inline FRenderMaterial SurfaceMaterial(const FLinearColor& BaseColor, float Metallic, float Roughness) {
  FRenderMaterial M;
  M.BaseColor = BaseColor;
  M.Metallic = Metallic;
  M.Roughness = Roughness;
  return M;
}

// A constant environment of the given radiance (a small equirect image).
inline FRenderEnvironment UniformEnvironment(float Radiance, int32 W = 32, int32 H = 16) {
  FRenderEnvironment Env;
  Env.Width = W;
  Env.Height = H;
  Env.Pixels = std::make_shared<const std::vector<FLinearColor>>(size_t(W) * size_t(H),
                                                                 FLinearColor(Radiance, Radiance, Radiance, 1));
  return Env;
}

// A grey environment whose radiance depends on the elevation only (degrees,
// +90 straight up), the studio-like skies the agreement tests light with.
template <class FRadianceAt>
FRenderEnvironment ElevationEnvironment(int32 W, int32 H, FRadianceAt RadianceAt) {
  auto Pixels = std::make_shared<std::vector<FLinearColor>>(size_t(W) * size_t(H));
  for (int32 Y = 0; Y < H; ++Y) {
    const float V = RadianceAt(90.0f - (Y + 0.5f) * 180.0f / H);
    for (int32 X = 0; X < W; ++X) (*Pixels)[size_t(Y) * W + X] = FLinearColor(V, V, V, 1);
  }
  FRenderEnvironment Env;
  Env.Width = W;
  Env.Height = H;
  Env.Pixels = std::move(Pixels);
  return Env;
}

}  // namespace kelvo::renderer::fixtures
