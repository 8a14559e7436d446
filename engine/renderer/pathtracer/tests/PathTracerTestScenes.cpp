#include "engine/renderer/pathtracer/tests/PathTracerTestScenes.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace kelvo::renderer::pathtracer::test {

FRenderMesh MakeSphere(const FVec3f& Centre, float Radius, int32 Segments, int32 Rings) {
  FRenderMesh M;
  const float Pi = std::numbers::pi_v<float>;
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
  const uint32 Row = uint32(Segments + 1);
  for (uint32 R = 0; R < uint32(Rings); ++R) {
    for (uint32 S = 0; S < uint32(Segments); ++S) {
      const uint32 A = R * Row + S, B = A + 1, C = A + Row, D = C + 1;
      M.Indices.insert(M.Indices.end(), {A, C, B, B, C, D});
    }
  }
  return M;
}

FRenderMesh MakeQuad(const FVec3f& A, const FVec3f& B, const FVec3f& C, const FVec3f& D) {
  FRenderMesh M;
  M.Positions = {A, B, C, D};
  const FVec3f N = Normalize(Cross(B - A, C - A));
  M.Normals = {N, N, N, N};
  M.UV0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  M.Indices = {0, 1, 2, 0, 2, 3};
  return M;
}

FRenderMesh MakeWall(float X0, float YMin, float YMax, float ZMin, float ZMax) {
  return MakeQuad({X0, YMin, ZMax}, {X0, YMax, ZMax}, {X0, YMax, ZMin}, {X0, YMin, ZMin});
}

FRenderEnvironment UniformEnvironment(float Radiance) {
  FRenderEnvironment Env;
  Env.Width = 8;
  Env.Height = 4;
  Env.Pixels = std::make_shared<const std::vector<FLinearColor>>(32, FLinearColor(Radiance, Radiance, Radiance, 1));
  return Env;
}

FRenderMaterial DiffuseMaterial(float Albedo) {
  FRenderMaterial M;
  M.BaseColor = {Albedo, Albedo, Albedo, 1};
  M.Metallic = 0.0f;
  M.Specular = 0.0f;
  M.Roughness = 1.0f;
  return M;
}

FRenderMaterial EmissiveMaterial(const FLinearColor& Radiance) {
  FRenderMaterial M;
  M.ShadingModel = EShadingModel::Unlit;
  M.BaseColor = Radiance;
  M.EmissiveColor = {0, 0, 0, 1};
  return M;
}

FRenderMaterial GlassMaterial(float Ior) {
  FRenderMaterial M;
  M.BlendMode = EBlendMode::BLEND_Translucent;
  M.BaseColor = {1, 1, 1, 0};
  M.Metallic = 0.0f;
  M.Refraction = Ior;
  return M;
}

}  // namespace kelvo::renderer::pathtracer::test
