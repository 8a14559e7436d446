#pragma once
// What one frame of the rasteriser works on: the projection, the meshes with
// their per-frame data, the drawn (clipped, projected) triangles binned into
// tiles, and the interpolation helpers the tile loop and the set-up share.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/raster/ShadowCache.h"
#include "engine/renderer/raster/Shading.h"

namespace kelvo::renderer::raster {

inline constexpr int32 kTile = 32;    // pixels per tile side
inline constexpr float kNear = 1.0f;  // cm in front of the eye
inline constexpr uint32 kNone = std::numeric_limits<uint32>::max();

// The camera as the rasteriser projects with it.
struct FProjection {
  FVec3f Eye, F, R, U;
  bool bOrtho = false;
  float ScaleX = 1, ScaleY = 1;  // view x, y to normalised device units (divided by depth when perspective)
  int32 Width = 0, Height = 0;
  // Thin lens: this frame looks from a point of the lens, (LensX, LensY) in view units off the
  // eye, and keeps the plane at FocusDistance where it was (a sheared frustum). Zero: a pinhole.
  float LensX = 0, LensY = 0, FocusDistance = 1;

  FVec3f LensPosition() const { return Eye + R * LensX + U * LensY; }
  // Normalised device coordinates of a view-space point in front of the eye.
  float NdcX(const FVec3f& Q, float InvW) const { return ScaleX * ((Q.X - LensX) * InvW + LensX / FocusDistance); }
  float NdcY(const FVec3f& Q, float InvW) const { return ScaleY * ((Q.Y - LensY) * InvW + LensY / FocusDistance); }

  FVec3f ToView(const FVec3f& P) const {
    const FVec3f D = P - Eye;
    return {Dot(D, R), Dot(D, U), Dot(D, F)};
  }
};

// One vertex of a triangle as drawn: screen position, 1/w and depth/w for
// perspective-correct interpolation, and its weights on the mesh triangle's corners.
struct FScreenVertex {
  float X, Y, InvW, ZoW;
  FVec3f Bary;
};

struct FDrawTri {
  float X[3], Y[3], InvW[3], ZoW[3];
  float Area;       // signed, twice the screen area
  int32 Clip = -1;  // index of the corner weights in FFrame::ClipBary, -1 when unclipped
  uint32 Mesh, Tri;
};

struct FMeshFrame {
  const FRenderMesh* Mesh = nullptr;
  const FRenderMaterial* Material = nullptr;
  std::vector<FVec4f> GeneratedTangents;
  const std::vector<FVec4f>* Tangents = nullptr;  // null when the mesh has no normals
  bool bHasNormals = false, bHasUV = false, bHasColors = false;
};

struct FFrame {
  const FRenderScene* Scene = nullptr;
  FProjection Proj;
  std::vector<FMeshFrame> Meshes;
  std::vector<FDrawTri> Tris;
  std::vector<FVec3f> ClipBary;  // 3 per clipped triangle
  std::vector<std::vector<uint32>> OpaqueBins, TranslucentBins;
  int32 TilesX = 0, TilesY = 0;
  std::vector<FVec2f> Jitter;       // per-sample offsets, then the pixel centre
  std::vector<FVec2f> LightJitter;  // per-sample points on area lights (FSurface::LightSample)
  int32 Samples = 1;
  uint32 SampleBase = 0;  // index of this call's first sample among the frame's (temporal index * samples)
  uint32 Seed = 0;
  std::unique_ptr<FTextureSet> Textures;
  FLightingContext Lighting;
  std::shared_ptr<const FShadowCasters> Casters;
  // Luminance of the environment over the ground's cosine-weighted
  // hemisphere, by cell of its unit square (see GroundSkyLuminance).
  std::vector<float> GroundSky;
  FShadowBVH::FHitFilter ShadowFilter;
  float Exposure = 1.0f;
  int32 Threads = 1;
  // Environment occlusion rays per sample; packets of the ground's rays per pixel.
  int32 OcclusionRays = 2, GroundPackets = 2;
};

// The pixel column (or row) holding screen coordinate V, kept inside the image;
// V may be far outside it for triangles that reach close to the eye.
inline int32 PixelIndex(float V, int32 Size) { return int32(std::floor(std::clamp(V, 0.0f, float(Size - 1)))); }

// Edge function of the edge A -> B at a point: positive on its left (y down).
// Evaluated with the end points in a fixed order so that two triangles sharing
// the edge get exactly opposite values.
inline float Edge(float AX, float AY, float BX, float BY, float X, float Y) {
  if (AX > BX || (AX == BX && AY > BY)) return -((AX - BX) * (Y - BY) - (AY - BY) * (X - BX));
  return (BX - AX) * (Y - AY) - (BY - AY) * (X - AX);
}

// Weights on the drawn triangle's corners at a screen point (not clamped to the inside).
inline FVec3f ScreenWeights(const FDrawTri& T, float X, float Y) {
  const float E0 = Edge(T.X[1], T.Y[1], T.X[2], T.Y[2], X, Y);
  const float E1 = Edge(T.X[2], T.Y[2], T.X[0], T.Y[0], X, Y);
  const float E2 = Edge(T.X[0], T.Y[0], T.X[1], T.Y[1], X, Y);
  const float Inv = 1.0f / T.Area;
  return {E0 * Inv, E1 * Inv, E2 * Inv};
}

// Whether a sample with these weights is inside. A sample exactly on an edge
// belongs to one of the two triangles that share it (a top-left rule), so
// translucent surfaces do not blend twice along their diagonals.
inline bool Inside(const FDrawTri& T, const FVec3f& L) {
  if (L.X < 0.0f || L.Y < 0.0f || L.Z < 0.0f) return false;
  if (L.X > 0.0f && L.Y > 0.0f && L.Z > 0.0f) return true;
  const float S = T.Area > 0.0f ? 1.0f : -1.0f;
  const float W[3] = {L.X, L.Y, L.Z};
  for (int32 K = 0; K < 3; ++K) {
    if (W[K] != 0.0f) continue;
    const int32 A = (K + 1) % 3, B = (K + 2) % 3;
    const float DX = (T.X[B] - T.X[A]) * S, DY = (T.Y[B] - T.Y[A]) * S;
    if (!(DY < 0.0f || (DY == 0.0f && DX > 0.0f))) return false;
  }
  return true;
}

// Perspective-correct weights on the mesh triangle's corners; false when the point is at or past the horizon.
inline bool MeshWeights(const FFrame& Fr, const FDrawTri& T, const FVec3f& L, FVec3f& Out) {
  const float W0 = L.X * T.InvW[0], W1 = L.Y * T.InvW[1], W2 = L.Z * T.InvW[2];
  const float Sum = W0 + W1 + W2;
  if (!(Sum > 1e-12f)) return false;
  const FVec3f P{W0 / Sum, W1 / Sum, W2 / Sum};
  if (T.Clip < 0) {
    Out = P;
    return true;
  }
  const FVec3f* B = &Fr.ClipBary[size_t(T.Clip) * 3];
  Out = B[0] * P.X + B[1] * P.Y + B[2] * P.Z;
  return true;
}

inline float Depth(const FDrawTri& T, const FVec3f& L) {
  const float Q = L.X * T.InvW[0] + L.Y * T.InvW[1] + L.Z * T.InvW[2];
  const float P = L.X * T.ZoW[0] + L.Y * T.ZoW[1] + L.Z * T.ZoW[2];
  return P / Q;
}

template <class T>
T Interp(const std::vector<T>& A, const uint32* I, const FVec3f& B);
template <>
inline FVec3f Interp(const std::vector<FVec3f>& A, const uint32* I, const FVec3f& B) {
  return A[I[0]] * B.X + A[I[1]] * B.Y + A[I[2]] * B.Z;
}
template <>
inline FVec2f Interp(const std::vector<FVec2f>& A, const uint32* I, const FVec3f& B) {
  return {A[I[0]].X * B.X + A[I[1]].X * B.Y + A[I[2]].X * B.Z, A[I[0]].Y * B.X + A[I[1]].Y * B.Y + A[I[2]].Y * B.Z};
}
template <>
inline FVec4f Interp(const std::vector<FVec4f>& A, const uint32* I, const FVec3f& B) {
  return {A[I[0]].X * B.X + A[I[1]].X * B.Y + A[I[2]].X * B.Z, A[I[0]].Y * B.X + A[I[1]].Y * B.Y + A[I[2]].Y * B.Z,
          A[I[0]].Z * B.X + A[I[1]].Z * B.Y + A[I[2]].Z * B.Z, A[I[0]].W};
}
template <>
inline FLinearColor Interp(const std::vector<FLinearColor>& A, const uint32* I, const FVec3f& B) {
  return {A[I[0]].R * B.X + A[I[1]].R * B.Y + A[I[2]].R * B.Z, A[I[0]].G * B.X + A[I[1]].G * B.Y + A[I[2]].G * B.Z,
          A[I[0]].B * B.X + A[I[1]].B * B.Y + A[I[2]].B * B.Z, A[I[0]].A * B.X + A[I[1]].A * B.Y + A[I[2]].A * B.Z};
}

}  // namespace kelvo::renderer::raster
