/*
 * Derives normals and tangents from triangle indices, positions and UVs. GenerateTangents works in
 * two passes: it sums the UV gradients of the triangles at each vertex, then makes each sum
 * perpendicular to the vertex normal and finds its handedness.
 */
#include "engine/renderer/raster/MeshPrep.h"

#include <cmath>

namespace kelvo::renderer {

FVec3f WindingNormal(const FRenderMesh& Mesh, size_t T) {
  const FVec3f& P0 = Mesh.Positions[Mesh.Indices[3 * T]];
  const FVec3f& P1 = Mesh.Positions[Mesh.Indices[3 * T + 1]];
  const FVec3f& P2 = Mesh.Positions[Mesh.Indices[3 * T + 2]];
  return Normalize(Cross(P1 - P0, P2 - P0));
}

FVec3f FaceNormal(const FRenderMesh& Mesh, size_t T) {
  const FVec3f N = WindingNormal(Mesh, T);
  if (Mesh.Normals.size() != Mesh.Positions.size()) return N;
  const FVec3f Avg =
      Mesh.Normals[Mesh.Indices[3 * T]] + Mesh.Normals[Mesh.Indices[3 * T + 1]] + Mesh.Normals[Mesh.Indices[3 * T + 2]];
  // Only the sign matters, so the sum of the three vertex normals need not be normalised.
  return Dot(N, Avg) < 0.0f ? -N : N;
}

std::vector<FVec4f> GenerateTangents(const FRenderMesh& Mesh) {
  const size_t NV = Mesh.Positions.size();
  if (Mesh.Normals.size() != NV) return {};
  std::vector<FVec3f> Tan(NV), Bit(NV);
  const bool bUV = Mesh.UV0.size() == NV;
  if (bUV) {
    for (size_t T = 0; T + 2 < Mesh.Indices.size(); T += 3) {
      const uint32 I0 = Mesh.Indices[T], I1 = Mesh.Indices[T + 1], I2 = Mesh.Indices[T + 2];
      const FVec3f E1 = Mesh.Positions[I1] - Mesh.Positions[I0], E2 = Mesh.Positions[I2] - Mesh.Positions[I0];
      const float DU1 = Mesh.UV0[I1].X - Mesh.UV0[I0].X, DV1 = Mesh.UV0[I1].Y - Mesh.UV0[I0].Y;
      const float DU2 = Mesh.UV0[I2].X - Mesh.UV0[I0].X, DV2 = Mesh.UV0[I2].Y - Mesh.UV0[I0].Y;
      const float Det = DU1 * DV2 - DU2 * DV1;
      // A triangle with no area in UV space has no gradient, and dividing by its determinant would
      // swamp the sums of its vertices.
      if (std::fabs(Det) < 1e-20f) continue;
      const float R = 1.0f / Det;
      const FVec3f SDir = (E1 * DV2 - E2 * DV1) * R;  // dP/du
      const FVec3f TDir = (E2 * DU1 - E1 * DU2) * R;  // dP/dv
      if (!std::isfinite(SDir.X + SDir.Y + SDir.Z + TDir.X + TDir.Y + TDir.Z)) continue;
      for (uint32 I : {I0, I1, I2}) {
        // Gradients are added at full length, so a triangle with a longer one pulls harder on the
        // shared vertex.
        Tan[I] = Tan[I] + SDir;
        Bit[I] = Bit[I] + TDir;
      }
    }
  }
  std::vector<FVec4f> Out(NV);
  for (size_t I = 0; I < NV; ++I) {
    const FVec3f N = Normalize(Mesh.Normals[I]);
    FVec3f T = Normalize(Tan[I] - N * Dot(N, Tan[I]));
    if (Length(T) < 0.5f) {
      // The helper axis must not be nearly parallel to N, or the cross product vanishes. For N =
      // (0, 0, 1) the X axis is used and T becomes (0, -1, 0).
      const FVec3f Ref = std::fabs(N.Z) < 0.9f ? FVec3f{0, 0, 1} : FVec3f{1, 0, 0};
      T = Normalize(Cross(Ref, N));
      if (Length(T) < 0.5f) T = {1, 0, 0};
    }
    // Mirrored UVs turn the summed bitangent against Cross(N, T) and give -1. Where nothing was
    // summed the dot product is 0 and the sign is 1.
    const float W = Dot(Cross(N, T), Bit[I]) < 0.0f ? -1.0f : 1.0f;
    Out[I] = {T.X, T.Y, T.Z, W};
  }
  return Out;
}

}  // namespace kelvo::renderer
