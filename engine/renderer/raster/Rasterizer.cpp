#include "engine/renderer/raster/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/renderer/Environment.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/raster/MaterialEval.h"
#include "engine/renderer/raster/MeshPrep.h"
#include "engine/renderer/raster/ShadowBVH.h"
#include "engine/renderer/raster/ShadowCache.h"
#include "engine/renderer/raster/Shading.h"

namespace kelvo::renderer {

namespace {

constexpr int32 kTile = 32;
constexpr float kNear = 1.0f;                 // cm in front of the eye
constexpr int32 kMaxSize = 16384;             // per side
constexpr int32 kMaxSamples = 64;             // per pixel
constexpr uint32 kNone = std::numeric_limits<uint32>::max();
constexpr float kPi = std::numbers::pi_v<float>;

// The camera as the rasteriser projects with it.
struct FProjection {
  FVec3f Eye, F, R, U;
  bool bOrtho = false;
  float ScaleX = 1, ScaleY = 1;  // view x, y to normalised device units (divided by depth when perspective)
  int32 Width = 0, Height = 0;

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
  float Area;          // signed, twice the screen area
  int32 Clip = -1;     // index of the corner weights in FFrame::ClipBary, -1 when unclipped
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
  std::vector<FVec2f> Jitter;    // per-sample offsets, then the pixel centre
  int32 Samples = 1;
  std::unique_ptr<FTextureSet> Textures;
  FLightingContext Lighting;
  std::shared_ptr<const FShadowCasters> Casters;
  FShadowBVH::FHitFilter ShadowFilter;
  float Exposure = 1.0f;
};

// Edge function of the edge A -> B at a point: positive on its left (y down).
// Evaluated with the end points in a fixed order so that two triangles sharing
// the edge get exactly opposite values.
float Edge(float AX, float AY, float BX, float BY, float X, float Y) {
  if (AX > BX || (AX == BX && AY > BY)) return -((AX - BX) * (Y - BY) - (AY - BY) * (X - BX));
  return (BX - AX) * (Y - AY) - (BY - AY) * (X - AX);
}

// Weights on the drawn triangle's corners at a screen point (not clamped to the inside).
FVec3f ScreenWeights(const FDrawTri& T, float X, float Y) {
  const float E0 = Edge(T.X[1], T.Y[1], T.X[2], T.Y[2], X, Y);
  const float E1 = Edge(T.X[2], T.Y[2], T.X[0], T.Y[0], X, Y);
  const float E2 = Edge(T.X[0], T.Y[0], T.X[1], T.Y[1], X, Y);
  const float Inv = 1.0f / T.Area;
  return {E0 * Inv, E1 * Inv, E2 * Inv};
}

// Whether a sample with these weights is inside. A sample exactly on an edge
// belongs to one of the two triangles that share it (a top-left rule), so
// translucent surfaces do not blend twice along their diagonals.
bool Inside(const FDrawTri& T, const FVec3f& L) {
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
bool MeshWeights(const FFrame& Fr, const FDrawTri& T, const FVec3f& L, FVec3f& Out) {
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

float Depth(const FDrawTri& T, const FVec3f& L) {
  const float Q = L.X * T.InvW[0] + L.Y * T.InvW[1] + L.Z * T.InvW[2];
  const float P = L.X * T.ZoW[0] + L.Y * T.ZoW[1] + L.Z * T.ZoW[2];
  return P / Q;
}

template <class T>
T Interp(const std::vector<T>& A, const uint32* I, const FVec3f& B);
template <>
FVec3f Interp(const std::vector<FVec3f>& A, const uint32* I, const FVec3f& B) {
  return A[I[0]] * B.X + A[I[1]] * B.Y + A[I[2]] * B.Z;
}
template <>
FVec2f Interp(const std::vector<FVec2f>& A, const uint32* I, const FVec3f& B) {
  return {A[I[0]].X * B.X + A[I[1]].X * B.Y + A[I[2]].X * B.Z, A[I[0]].Y * B.X + A[I[1]].Y * B.Y + A[I[2]].Y * B.Z};
}
template <>
FVec4f Interp(const std::vector<FVec4f>& A, const uint32* I, const FVec3f& B) {
  return {A[I[0]].X * B.X + A[I[1]].X * B.Y + A[I[2]].X * B.Z, A[I[0]].Y * B.X + A[I[1]].Y * B.Y + A[I[2]].Y * B.Z,
          A[I[0]].Z * B.X + A[I[1]].Z * B.Y + A[I[2]].Z * B.Z, A[I[0]].W};
}
template <>
FLinearColor Interp(const std::vector<FLinearColor>& A, const uint32* I, const FVec3f& B) {
  return {A[I[0]].R * B.X + A[I[1]].R * B.Y + A[I[2]].R * B.Z, A[I[0]].G * B.X + A[I[1]].G * B.Y + A[I[2]].G * B.Z,
          A[I[0]].B * B.X + A[I[1]].B * B.Y + A[I[2]].B * B.Z, A[I[0]].A * B.X + A[I[1]].A * B.Y + A[I[2]].A * B.Z};
}

FVec3f CameraRay(const FProjection& P, float SX, float SY) {
  if (P.bOrtho) return P.F;
  const float NX = (SX / P.Width) * 2.0f - 1.0f, NY = 1.0f - (SY / P.Height) * 2.0f;
  return Normalize(P.F + P.R * (NX / P.ScaleX) + P.U * (NY / P.ScaleY));
}

// Everything the material needs at a screen point of a drawn triangle; false off the triangle's plane.
bool SurfaceInputsAt(const FFrame& Fr, const FDrawTri& T, float SX, float SY, FSurfaceInputs& In) {
  const FMeshFrame& MF = Fr.Meshes[T.Mesh];
  const FRenderMesh& M = *MF.Mesh;
  const uint32* Idx = &M.Indices[size_t(T.Tri) * 3];
  FVec3f B;
  if (!MeshWeights(Fr, T, ScreenWeights(T, SX, SY), B)) return false;
  In.Position = Interp(M.Positions, Idx, B);
  In.View = Fr.Proj.bOrtho ? -Fr.Proj.F : Normalize(Fr.Proj.Eye - In.Position);
  FVec3f Geo = FaceNormal(M, T.Tri);
  if (Dot(Geo, Geo) < 0.5f) Geo = In.View;
  FVec3f N = MF.bHasNormals ? Normalize(Interp(M.Normals, Idx, B)) : Geo;
  if (Dot(N, N) < 0.5f) N = Geo;
  if (Dot(Geo, In.View) < 0.0f) {  // the back of a two-sided surface
    Geo = -Geo;
    N = -N;
  }
  In.GeoNormal = Geo;
  In.Normal = N;
  In.Tangent = MF.Tangents ? Interp(*MF.Tangents, Idx, B) : FVec4f{};
  In.VertexColor = MF.bHasColors ? Interp(M.Colors, Idx, B) : FLinearColor(1, 1, 1, 1);
  if (MF.bHasUV) {
    In.UV = Interp(M.UV0, Idx, B);
    FVec3f BX, BY;
    const bool bX = MeshWeights(Fr, T, ScreenWeights(T, SX + 1.0f, SY), BX);
    const bool bY = MeshWeights(Fr, T, ScreenWeights(T, SX, SY + 1.0f), BY);
    const FVec2f UX = bX ? Interp(M.UV0, Idx, BX) : In.UV, UY = bY ? Interp(M.UV0, Idx, BY) : In.UV;
    In.dUVdx = {UX.X - In.UV.X, UX.Y - In.UV.Y};
    In.dUVdy = {UY.X - In.UV.X, UY.Y - In.UV.Y};
  } else {
    In.UV = In.dUVdx = In.dUVdy = {0, 0};
  }
  return true;
}

// Near-plane clipping of one triangle in view space, then its projection into draw triangles.
void EmitTriangle(FFrame& Fr, uint32 MeshIndex, uint32 TriIndex, const FVec3f (&V)[3]) {
  const FProjection& P = Fr.Proj;
  struct FClipV { FVec3f V; FVec3f B; };
  FClipV In[3] = {{V[0], {1, 0, 0}}, {V[1], {0, 1, 0}}, {V[2], {0, 0, 1}}};
  FClipV Poly[4];
  int32 N = 0;
  bool bClipped = false;
  for (int32 I = 0; I < 3; ++I) {
    const FClipV& A = In[I];
    const FClipV& B = In[(I + 1) % 3];
    const bool AIn = A.V.Z >= kNear, BIn = B.V.Z >= kNear;
    if (AIn) Poly[N++] = A;
    if (AIn != BIn) {
      const float T = (kNear - A.V.Z) / (B.V.Z - A.V.Z);
      Poly[N++] = {A.V + (B.V - A.V) * T, A.B + (B.B - A.B) * T};
      bClipped = true;
    }
    if (!AIn) bClipped = true;
  }
  if (N < 3) return;
  FScreenVertex S[4];
  for (int32 I = 0; I < N; ++I) {
    const FVec3f& Q = Poly[I].V;
    const float InvW = P.bOrtho ? 1.0f : 1.0f / Q.Z;
    const float NX = Q.X * P.ScaleX * InvW, NY = Q.Y * P.ScaleY * InvW;
    S[I] = {(NX * 0.5f + 0.5f) * P.Width, (0.5f - NY * 0.5f) * P.Height, InvW, Q.Z * InvW, Poly[I].B};
  }
  for (int32 K = 1; K + 1 < N; ++K) {
    const FScreenVertex* C[3] = {&S[0], &S[K], &S[K + 1]};
    FDrawTri T;
    float MinX = 1e30f, MinY = 1e30f, MaxX = -1e30f, MaxY = -1e30f;
    for (int32 J = 0; J < 3; ++J) {
      T.X[J] = C[J]->X; T.Y[J] = C[J]->Y; T.InvW[J] = C[J]->InvW; T.ZoW[J] = C[J]->ZoW;
      MinX = std::min(MinX, T.X[J]); MaxX = std::max(MaxX, T.X[J]);
      MinY = std::min(MinY, T.Y[J]); MaxY = std::max(MaxY, T.Y[J]);
    }
    T.Area = (T.X[1] - T.X[0]) * (T.Y[2] - T.Y[0]) - (T.Y[1] - T.Y[0]) * (T.X[2] - T.X[0]);
    if (!(std::fabs(T.Area) > 1e-10f) || !std::isfinite(T.Area) || !std::isfinite(MinX + MaxX + MinY + MaxY)) continue;
    if (MaxX < 0 || MaxY < 0 || MinX > P.Width || MinY > P.Height) continue;
    T.Mesh = MeshIndex;
    T.Tri = TriIndex;
    if (bClipped) {
      T.Clip = int32(Fr.ClipBary.size() / 3);
      for (const FScreenVertex* Cv : C) Fr.ClipBary.push_back(Cv->Bary);
    }
    Fr.Tris.push_back(T);
  }
}

// The pixel column (or row) holding screen coordinate V, kept inside the image;
// V may be far outside it for triangles that reach close to the eye.
int32 PixelIndex(float V, int32 Size) {
  return int32(std::floor(std::clamp(V, 0.0f, float(Size - 1))));
}

void Bin(FFrame& Fr, uint32 DrawIndex, std::vector<std::vector<uint32>>& Bins) {
  const FDrawTri& T = Fr.Tris[DrawIndex];
  const float MinX = std::min({T.X[0], T.X[1], T.X[2]}), MaxX = std::max({T.X[0], T.X[1], T.X[2]});
  const float MinY = std::min({T.Y[0], T.Y[1], T.Y[2]}), MaxY = std::max({T.Y[0], T.Y[1], T.Y[2]});
  const int32 X0 = PixelIndex(MinX, Fr.Proj.Width) / kTile, X1 = PixelIndex(MaxX, Fr.Proj.Width) / kTile;
  const int32 Y0 = PixelIndex(MinY, Fr.Proj.Height) / kTile, Y1 = PixelIndex(MaxY, Fr.Proj.Height) / kTile;
  for (int32 Y = Y0; Y <= Y1; ++Y)
    for (int32 X = X0; X <= X1; ++X) Bins[size_t(Y) * Fr.TilesX + X].push_back(DrawIndex);
}

bool IsBackFacing(const FFrame& Fr, const FRenderMesh& M, uint32 Tri) {
  const FVec3f N = FaceNormal(M, Tri);
  if (Dot(N, N) < 0.5f) return false;
  const FVec3f ToEye = Fr.Proj.bOrtho ? -Fr.Proj.F : Fr.Proj.Eye - M.Positions[M.Indices[size_t(Tri) * 3]];
  return Dot(N, ToEye) < 0.0f;
}

const FRenderMaterial& MaterialOf(const FRenderScene& Scene, int32 Index) {
  return Index >= 0 && size_t(Index) < Scene.Materials.size() ? Scene.Materials[size_t(Index)] : DefaultRenderMaterial();
}

void PrepareMeshes(FFrame& Fr) {
  const FRenderScene& Scene = *Fr.Scene;
  Fr.Meshes.resize(Scene.Meshes.size());
  std::vector<uint32> Translucent;
  std::vector<float> TranslucentDepth;
  for (size_t MI = 0; MI < Scene.Meshes.size(); ++MI) {
    const FRenderMesh& M = Scene.Meshes[MI];
    FMeshFrame& MF = Fr.Meshes[MI];
    MF.Mesh = &M;
    MF.Material = &MaterialOf(Scene, M.MaterialIndex);
    const size_t NV = M.Positions.size();
    MF.bHasNormals = M.Normals.size() == NV;
    MF.bHasUV = M.UV0.size() == NV;
    MF.bHasColors = M.Colors.size() == NV;
    if (MF.bHasNormals) {
      if (M.Tangents.size() == NV) {
        MF.Tangents = &M.Tangents;
      } else if (MF.Material->NormalMap) {
        MF.GeneratedTangents = GenerateTangents(M);
        MF.Tangents = &MF.GeneratedTangents;
      }
    }
    std::vector<FVec3f> View(NV);
    for (size_t I = 0; I < NV; ++I) View[I] = Fr.Proj.ToView(M.Positions[I]);
    const bool bCull = !MF.Material->bTwoSided;
    const bool bTranslucent = MF.Material->BlendMode == EBlendMode::BLEND_Translucent;
    const size_t NT = M.Indices.size() / 3;
    for (size_t T = 0; T < NT; ++T) {
      const uint32* Idx = &M.Indices[T * 3];
      if (Idx[0] >= NV || Idx[1] >= NV || Idx[2] >= NV) continue;
      const FVec3f V[3] = {View[Idx[0]], View[Idx[1]], View[Idx[2]]};
      if (V[0].Z < kNear && V[1].Z < kNear && V[2].Z < kNear) continue;
      if (bCull && IsBackFacing(Fr, M, uint32(T))) continue;
      const size_t Before = Fr.Tris.size();
      EmitTriangle(Fr, uint32(MI), uint32(T), V);
      if (bTranslucent)
        for (size_t D = Before; D < Fr.Tris.size(); ++D) {
          Translucent.push_back(uint32(D));
          TranslucentDepth.push_back((V[0].Z + V[1].Z + V[2].Z) / 3.0f);
        }
    }
  }
  const size_t NumTiles = size_t(Fr.TilesX) * Fr.TilesY;
  Fr.OpaqueBins.assign(NumTiles, {});
  Fr.TranslucentBins.assign(NumTiles, {});
  std::vector<bool> IsTranslucent(Fr.Tris.size(), false);
  for (uint32 D : Translucent) IsTranslucent[D] = true;
  for (uint32 D = 0; D < Fr.Tris.size(); ++D)
    if (!IsTranslucent[D]) Bin(Fr, D, Fr.OpaqueBins);
  // Far to near, so each tile's list is already in blending order.
  std::vector<uint32> Order(Translucent.size());
  for (uint32 I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](uint32 A, uint32 B) { return TranslucentDepth[A] > TranslucentDepth[B]; });
  for (uint32 I : Order) Bin(Fr, Translucent[I], Fr.TranslucentBins);
}

float SceneSize(const FRenderScene& Scene) {
  FVec3f Mn{1e30f, 1e30f, 1e30f}, Mx{-1e30f, -1e30f, -1e30f};
  for (const FRenderMesh& M : Scene.Meshes)
    for (const FVec3f& P : M.Positions) {
      if (!std::isfinite(P.X + P.Y + P.Z)) continue;
      Mn = {std::min(Mn.X, P.X), std::min(Mn.Y, P.Y), std::min(Mn.Z, P.Z)};
      Mx = {std::max(Mx.X, P.X), std::max(Mx.Y, P.Y), std::max(Mx.Z, P.Z)};
    }
  return Mx.X >= Mn.X ? Length(Mx - Mn) : 100.0f;
}

float MaskedAlphaAtCorner(const FFrame& Fr, uint32 Mesh, uint32 Tri, const FVec3f& B) {
  const FMeshFrame& MF = Fr.Meshes[Mesh];
  const FRenderMesh& M = *MF.Mesh;
  const uint32* Idx = &M.Indices[size_t(Tri) * 3];
  FSurfaceInputs In;
  In.UV = MF.bHasUV ? Interp(M.UV0, Idx, B) : FVec2f{};
  In.dUVdx = In.dUVdy = {0, 0};
  In.VertexColor = MF.bHasColors ? Interp(M.Colors, Idx, B) : FLinearColor(1, 1, 1, 1);
  return EvaluateOpacity(*MF.Material, *Fr.Textures, In);
}

bool CastsShadow(const FRenderMesh& M, const FRenderMaterial& Mat) {
  return M.bCastShadow && Mat.BlendMode != EBlendMode::BLEND_Translucent;
}

// Fingerprint of everything the shadow BVH is built from.
uint64 ShadowCasterKey(const FFrame& Fr) {
  const FRenderScene& Scene = *Fr.Scene;
  uint64 H = 0x5EED;
  for (size_t MI = 0; MI < Scene.Meshes.size(); ++MI) {
    const FRenderMesh& M = Scene.Meshes[MI];
    if (!CastsShadow(M, *Fr.Meshes[MI].Material)) continue;
    const uint64 Head[3] = {MI, M.Positions.size(), M.Indices.size()};
    H = HashBytes({reinterpret_cast<const uint8*>(Head), sizeof(Head)}, H);
    H = HashBytes({reinterpret_cast<const uint8*>(M.Positions.data()), M.Positions.size() * sizeof(FVec3f)}, H);
    H = HashBytes({reinterpret_cast<const uint8*>(M.Indices.data()), M.Indices.size() * sizeof(uint32)}, H);
  }
  return H;
}

FShadowCasters BuildShadowCasters(const FFrame& Fr) {
  const FRenderScene& Scene = *Fr.Scene;
  FShadowCasters Out;
  std::vector<FShadowBVH::FTriangle> Tris;
  for (size_t MI = 0; MI < Scene.Meshes.size(); ++MI) {
    const FRenderMesh& M = Scene.Meshes[MI];
    if (!CastsShadow(M, *Fr.Meshes[MI].Material)) continue;
    const size_t NV = M.Positions.size();
    for (size_t T = 0; T < M.Indices.size() / 3; ++T) {
      const uint32* Idx = &M.Indices[T * 3];
      if (Idx[0] >= NV || Idx[1] >= NV || Idx[2] >= NV) continue;
      const FVec3f& P0 = M.Positions[Idx[0]];
      const FVec3f Sum = P0 + M.Positions[Idx[1]] + M.Positions[Idx[2]];
      if (!std::isfinite(Sum.X) || !std::isfinite(Sum.Y) || !std::isfinite(Sum.Z)) continue;
      Tris.push_back({P0, M.Positions[Idx[1]] - P0, M.Positions[Idx[2]] - P0, uint32(Out.Ids.size())});
      Out.Ids.emplace_back(uint32(MI), uint32(T));
    }
  }
  Out.BVH = FShadowBVH(std::move(Tris));
  return Out;
}

void PrepareShadows(FFrame& Fr, const FShadowCasterCache& Cache) {
  const FRenderScene& Scene = *Fr.Scene;
  bool bAnyShadow = false;
  for (const FRenderLight& L : Scene.Lights) bAnyShadow |= L.bCastShadows;
  if (!bAnyShadow) return;
  Fr.Casters = Cache.Get(ShadowCasterKey(Fr), [&Fr] { return BuildShadowCasters(Fr); });
  bool bAnyMasked = false;
  for (const FMeshFrame& MF : Fr.Meshes) bAnyMasked |= MF.Material->BlendMode == EBlendMode::BLEND_Masked;
  if (bAnyMasked) {
    Fr.ShadowFilter = [&Fr](uint32 Id, float U, float V) {
      const auto [Mesh, Tri] = Fr.Casters->Ids[Id];
      const FRenderMaterial& Mat = *Fr.Meshes[Mesh].Material;
      if (Mat.BlendMode != EBlendMode::BLEND_Masked) return true;
      return MaskedAlphaAtCorner(Fr, Mesh, Tri, {1.0f - U - V, U, V}) >= Mat.AlphaCutoff;
    };
    Fr.Lighting.ShadowFilter = &Fr.ShadowFilter;
  }
  Fr.Lighting.Shadows = &Fr.Casters->BVH;
}

struct FVisSample {
  float Depth = std::numeric_limits<float>::infinity();
  uint32 Tri = kNone;
};

void RenderTile(const FFrame& Fr, int32 TileX, int32 TileY, FRenderedImage& Out) {
  const int32 X0 = TileX * kTile, Y0 = TileY * kTile;
  const int32 X1 = std::min(X0 + kTile, Fr.Proj.Width), Y1 = std::min(Y0 + kTile, Fr.Proj.Height);
  const int32 TW = X1 - X0;
  const int32 NS = Fr.Samples + 1;  // the last one is the pixel centre, for the stencil only
  std::vector<FVisSample> Vis(size_t(TW) * (Y1 - Y0) * NS);
  const size_t Tile = size_t(TileY) * Fr.TilesX + TileX;

  for (uint32 D : Fr.OpaqueBins[Tile]) {
    const FDrawTri& T = Fr.Tris[D];
    const FMeshFrame& MF = Fr.Meshes[T.Mesh];
    const bool bMasked = MF.Material->BlendMode == EBlendMode::BLEND_Masked;
    const int32 W = Fr.Proj.Width, H = Fr.Proj.Height;
    const int32 BX0 = std::max(X0, PixelIndex(std::min({T.X[0], T.X[1], T.X[2]}), W));
    const int32 BX1 = std::min(X1 - 1, PixelIndex(std::max({T.X[0], T.X[1], T.X[2]}), W));
    const int32 BY0 = std::max(Y0, PixelIndex(std::min({T.Y[0], T.Y[1], T.Y[2]}), H));
    const int32 BY1 = std::min(Y1 - 1, PixelIndex(std::max({T.Y[0], T.Y[1], T.Y[2]}), H));
    for (int32 PY = BY0; PY <= BY1; ++PY)
      for (int32 PX = BX0; PX <= BX1; ++PX) {
        FVisSample* Px = &Vis[(size_t(PY - Y0) * TW + (PX - X0)) * NS];
        for (int32 S = 0; S < NS; ++S) {
          const float SX = PX + Fr.Jitter[S].X, SY = PY + Fr.Jitter[S].Y;
          const FVec3f L = ScreenWeights(T, SX, SY);
          if (!Inside(T, L)) continue;
          const float Z = Depth(T, L);
          if (!(Z < Px[S].Depth) || Z < (Fr.Proj.bOrtho ? kNear : kNear * 0.999f)) continue;
          if (bMasked) {
            FSurfaceInputs In;
            if (!SurfaceInputsAt(Fr, T, SX, SY, In)) continue;
            if (EvaluateOpacity(*MF.Material, *Fr.Textures, In) < MF.Material->AlphaCutoff) continue;
          }
          Px[S] = {Z, D};
        }
      }
  }

  const std::vector<uint32>& Translucent = Fr.TranslucentBins[Tile];
  const FRenderEnvironment& Env = Fr.Scene->Environment;
  const bool bEnvBackground = Env.IsValid() && Env.bVisibleToCamera;
  for (int32 PY = Y0; PY < Y1; ++PY)
    for (int32 PX = X0; PX < X1; ++PX) {
      const FVisSample* Px = &Vis[(size_t(PY - Y0) * TW + (PX - X0)) * NS];
      double Acc[3] = {0, 0, 0};
      int32 Covered = 0;
      for (int32 S = 0; S < Fr.Samples; ++S) {
        const float SX = PX + Fr.Jitter[S].X, SY = PY + Fr.Jitter[S].Y;
        FLinearColor C;
        uint8 Stencil = 0;
        if (Px[S].Tri != kNone) {
          const FDrawTri& T = Fr.Tris[Px[S].Tri];
          const FMeshFrame& MF = Fr.Meshes[T.Mesh];
          FSurfaceInputs In;
          C = SurfaceInputsAt(Fr, T, SX, SY, In)
                  ? ShadeSurface(EvaluateSurface(*MF.Material, *Fr.Textures, In), Fr.Lighting)
                  : FLinearColor(0, 0, 0, 1);
          Stencil = MF.Mesh->Stencil;
        } else if (bEnvBackground) {
          C = SampleEnvironment(Env, CameraRay(Fr.Proj, SX, SY));
        } else {
          C = Env.BackgroundColor;
        }
        for (uint32 D : Translucent) {
          const FDrawTri& T = Fr.Tris[D];
          const FVec3f L = ScreenWeights(T, SX, SY);
          if (!Inside(T, L)) continue;
          const float Z = Depth(T, L);
          if (!(Z < Px[S].Depth) || Z < kNear * 0.999f) continue;
          const FMeshFrame& MF = Fr.Meshes[T.Mesh];
          FSurfaceInputs In;
          if (!SurfaceInputsAt(Fr, T, SX, SY, In)) continue;
          const float A = EvaluateOpacity(*MF.Material, *Fr.Textures, In);
          if (A <= 0.0f) continue;
          const FLinearColor Lit = ShadeSurface(EvaluateSurface(*MF.Material, *Fr.Textures, In), Fr.Lighting);
          C = {C.R + (Lit.R - C.R) * A, C.G + (Lit.G - C.G) * A, C.B + (Lit.B - C.B) * A, 1.0f};
          if (MF.Mesh->Stencil != 0) Stencil = MF.Mesh->Stencil;
        }
        Acc[0] += C.R; Acc[1] += C.G; Acc[2] += C.B;
        Covered += Stencil != 0;
      }
      const size_t O = size_t(PY) * Fr.Proj.Width + PX;
      const float K = Fr.Exposure / float(Fr.Samples);
      Out.Pixels[O] = {float(Acc[0]) * K, float(Acc[1]) * K, float(Acc[2]) * K, 1.0f};
      Out.LayerCoverage[O] = float(Covered) / float(Fr.Samples);

      // Stencil of the nearest surface through the pixel centre, translucent ones included.
      const FVisSample& Centre = Px[Fr.Samples];
      uint8 St = Centre.Tri != kNone ? Fr.Meshes[Fr.Tris[Centre.Tri].Mesh].Mesh->Stencil : 0;
      float Nearest = Centre.Depth;
      for (uint32 D : Translucent) {
        const FDrawTri& T = Fr.Tris[D];
        const FVec3f L = ScreenWeights(T, PX + 0.5f, PY + 0.5f);
        if (!Inside(T, L)) continue;
        const float Z = Depth(T, L);
        if (Z < Nearest && Z >= kNear * 0.999f) {
          Nearest = Z;
          St = Fr.Meshes[T.Mesh].Mesh->Stencil;
        }
      }
      Out.Stencil[O] = St;
    }
}

}  // namespace

FVec2f FRasterizer::SamplePosition(int32 Index, int32 SamplesPerPixel, uint32 Seed, int32 TemporalSampleIndex) {
  // R2 sequence (generalised golden ratio); the seed picks a fixed rotation of it.
  constexpr double A1 = 0.7548776662466927, A2 = 0.5698402909980532;
  const double N = double(int64_t(TemporalSampleIndex) * std::max(SamplesPerPixel, 1) + Index);
  double OX = 0.0, OY = 0.0;
  if (Seed != 0) {
    uint32 H = Seed * 0x9E3779B9u;
    H ^= H >> 16; H *= 0x85EBCA6Bu; H ^= H >> 13; H *= 0xC2B2AE35u; H ^= H >> 16;
    OX = double(H & 0xFFFFu) / 65536.0;
    OY = double(H >> 16) / 65536.0;
  }
  auto Frac = [](double V) { return float(V - std::floor(V)); };
  return {std::min(Frac(0.5 + N * A1 + OX), 0.99999994f), std::min(Frac(0.5 + N * A2 + OY), 0.99999994f)};
}

bool FRasterizer::Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
                         FString& Error) const {
  Out = FRenderedImage();
  if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Width > kMaxSize || Settings.Height > kMaxSize) {
    Error = "The output size must be between 1 and 16384 pixels on each side.";
    return false;
  }
  const FRenderCamera& Cam = Scene.Camera;
  FFrame Fr;
  Fr.Scene = &Scene;
  FProjection& P = Fr.Proj;
  P.Eye = Cam.Position;
  P.F = Normalize(Cam.Forward);
  P.R = Normalize(Cam.Right);
  P.U = Normalize(Cam.Up);
  if (Dot(P.F, P.F) < 0.5f || Dot(P.R, P.R) < 0.5f || Dot(P.U, P.U) < 0.5f) {
    Error = "The camera has no orientation.";
    return false;
  }
  P.Width = Settings.Width;
  P.Height = Settings.Height;
  P.bOrtho = Cam.bOrthographic;
  const float Aspect = float(Settings.Width) / float(Settings.Height);
  if (P.bOrtho) {
    const float HalfW = std::max(Cam.OrthoWidth, 1e-3f) * 0.5f;
    P.ScaleX = 1.0f / HalfW;
    P.ScaleY = Aspect / HalfW;
  } else {
    const float Fov = std::clamp(Cam.HorizontalFovDegrees, 0.1f, 179.0f);
    const float TanHalf = std::tan(Fov * 0.5f * kPi / 180.0f);
    P.ScaleX = 1.0f / TanHalf;
    P.ScaleY = Aspect / TanHalf;
  }
  Fr.Exposure = std::exp2(std::clamp(Cam.ExposureBias, -30.0f, 30.0f));
  Fr.TilesX = (Settings.Width + kTile - 1) / kTile;
  Fr.TilesY = (Settings.Height + kTile - 1) / kTile;
  Fr.Samples = std::clamp(Settings.SpatialSamples, 1, kMaxSamples);
  for (int32 S = 0; S < Fr.Samples; ++S)
    Fr.Jitter.push_back(SamplePosition(S, Fr.Samples, Settings.Seed, Settings.TemporalSampleIndex));
  Fr.Jitter.push_back({0.5f, 0.5f});

  Fr.Textures = std::make_unique<FTextureSet>(Scene.Materials, &TextureCache);
  PrepareMeshes(Fr);
  const std::shared_ptr<const FEnvironmentLighting> EnvLighting = EnvironmentCache.Get(Scene.Environment);
  Fr.Lighting.Scene = &Scene;
  Fr.Lighting.Environment = EnvLighting.get();
  Fr.Lighting.SceneScale = SceneSize(Scene);
  PrepareShadows(Fr, ShadowCache);

  Out.Width = Settings.Width;
  Out.Height = Settings.Height;
  const size_t NP = size_t(Settings.Width) * Settings.Height;
  Out.Pixels.assign(NP, FLinearColor(0, 0, 0, 1));
  Out.LayerCoverage.assign(NP, 0.0f);
  Out.Stencil.assign(NP, 0);

  const int32 NumTiles = Fr.TilesX * Fr.TilesY;
  int32 NumThreads = Settings.Threads > 0 ? Settings.Threads : int32(std::thread::hardware_concurrency());
  NumThreads = std::clamp(NumThreads, 1, std::min(NumTiles, 256));
  std::atomic<int32> Next{0};
  auto Work = [&] {
    for (int32 I = Next.fetch_add(1); I < NumTiles; I = Next.fetch_add(1)) RenderTile(Fr, I % Fr.TilesX, I / Fr.TilesX, Out);
  };
  {
    std::vector<std::jthread> Workers;
    for (int32 I = 1; I < NumThreads; ++I) Workers.emplace_back(Work);
    Work();
  }
  return true;
}

}  // namespace kelvo::renderer
