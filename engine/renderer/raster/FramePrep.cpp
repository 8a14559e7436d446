/*
 * Turns a scene into the per-frame data for drawing it: projected triangles sorted into screen
 * tiles, and a BVH for shadow rays. PrepareMeshes moves vertices to view space, clips and projects
 * triangles in parallel chunks, joins the chunks in order, then fills the opaque and translucent
 * tile lists. PrepareShadows reads the material pointers that PrepareMeshes stores in Fr.Meshes,
 * so it has to run second. The frame points at the scene's meshes and materials, which must
 * therefore outlive it and stay in place.
 */
#include "engine/renderer/raster/FramePrep.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/renderer/ParallelFor.h"
#include "engine/renderer/raster/MaterialEval.h"
#include "engine/renderer/raster/MeshPrep.h"

namespace kelvo::renderer::raster {

namespace {

// Near-plane clipping of one triangle in view space, then its projection into draw triangles.
void EmitTriangle(const FProjection& P, std::vector<FDrawTri>& Tris, std::vector<FVec3f>& ClipBary, uint32 MeshIndex,
                  uint32 TriIndex, const FVec3f (&V)[3]) {
  // B holds barycentric weights on the unclipped triangle, so a corner made by clipping can still
  // interpolate the attributes of the three original vertices.
  struct FClipV {
    FVec3f V;
    FVec3f B;
  };
  FClipV In[3] = {{V[0], {1, 0, 0}}, {V[1], {0, 1, 0}}, {V[2], {0, 0, 1}}};
  // Cutting a triangle with one plane leaves at most four corners.
  FClipV Poly[4];
  int32 N = 0;
  bool bClipped = false;
  for (int32 I = 0; I < 3; ++I) {
    const FClipV& A = In[I];
    const FClipV& B = In[(I + 1) % 3];
    const bool AIn = A.V.Z >= kNear, BIn = B.V.Z >= kNear;
    if (AIn) Poly[N++] = A;
    if (AIn != BIn) {
      // Fraction of the way from A to B where the edge meets the plane. With A one unit beyond
      // kNear and B three units short of it, T = -1 / -4 = 0.25.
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
    // An orthographic view uses a constant 1, which makes ZoW the view depth itself. In both
    // projections ZoW / InvW gives back the view depth.
    const float InvW = P.bOrtho ? 1.0f : 1.0f / Q.Z;
    const float NX = P.bOrtho ? Q.X * P.ScaleX : P.NdcX(Q, InvW), NY = P.bOrtho ? Q.Y * P.ScaleY : P.NdcY(Q, InvW);
    // NDC runs from -1 to 1 with Y up and pixels run with Y down, hence the opposite signs: NY = 1
    // lands on row 0 and NY = -1 on Height.
    S[I] = {(NX * 0.5f + 0.5f) * P.Width, (0.5f - NY * 0.5f) * P.Height, InvW, Q.Z * InvW, Poly[I].B};
  }
  // Splits the polygon as a fan around corner 0; four corners give (0, 1, 2) and (0, 2, 3).
  for (int32 K = 1; K + 1 < N; ++K) {
    const FScreenVertex* C[3] = {&S[0], &S[K], &S[K + 1]};
    FDrawTri T;
    float MinX = 1e30f, MinY = 1e30f, MaxX = -1e30f, MaxY = -1e30f;
    for (int32 J = 0; J < 3; ++J) {
      T.X[J] = C[J]->X;
      T.Y[J] = C[J]->Y;
      T.InvW[J] = C[J]->InvW;
      T.ZoW[J] = C[J]->ZoW;
      MinX = std::min(MinX, T.X[J]);
      MaxX = std::max(MaxX, T.X[J]);
      MinY = std::min(MinY, T.Y[J]);
      MaxY = std::max(MaxY, T.Y[J]);
    }
    // Twice the signed area. Both windings pass the next test, since culling is decided earlier by
    // IsBackFacing.
    T.Area = (T.X[1] - T.X[0]) * (T.Y[2] - T.Y[0]) - (T.Y[1] - T.Y[0]) * (T.X[2] - T.X[0]);
    // The negated comparison also rejects a NaN area, which a plain "less than" test would let
    // through.
    if (!(std::fabs(T.Area) > 1e-10f) || !std::isfinite(T.Area) || !std::isfinite(MinX + MaxX + MinY + MaxY)) continue;
    if (MaxX < 0 || MaxY < 0 || MinX > P.Width || MinY > P.Height) continue;
    T.Mesh = MeshIndex;
    T.Tri = TriIndex;
    // Clip counts groups of three weights within the ClipBary passed in, which belongs to one
    // chunk; PrepareMeshes later shifts it to the joined array.
    if (bClipped) {
      T.Clip = int32(ClipBary.size() / 3);
      for (const FScreenVertex* Cv : C) ClipBary.push_back(Cv->Bary);
    }
    Tris.push_back(T);
  }
}

// Calls Fn(Tile) for every tile the draw triangle's bounds touch.
template <class F>
void ForEachTile(const FFrame& Fr, const FDrawTri& T, const F& Fn) {
  // Works on the bounding box, so a thin diagonal triangle also reaches tiles it does not cover.
  // Tiles are numbered by row: with TilesX = 10, column 3 of row 2 is tile 23.
  const float MinX = std::min({T.X[0], T.X[1], T.X[2]}), MaxX = std::max({T.X[0], T.X[1], T.X[2]});
  const float MinY = std::min({T.Y[0], T.Y[1], T.Y[2]}), MaxY = std::max({T.Y[0], T.Y[1], T.Y[2]});
  const int32 X0 = PixelIndex(MinX, Fr.Proj.Width) / kTile, X1 = PixelIndex(MaxX, Fr.Proj.Width) / kTile;
  const int32 Y0 = PixelIndex(MinY, Fr.Proj.Height) / kTile, Y1 = PixelIndex(MaxY, Fr.Proj.Height) / kTile;
  for (int32 Y = Y0; Y <= Y1; ++Y)
    for (int32 X = X0; X <= X1; ++X) Fn(size_t(Y) * Fr.TilesX + X);
}

// Appends, so the order of calls becomes the order within each tile; it is not meant for several
// threads at once.
void Bin(FFrame& Fr, uint32 DrawIndex, std::vector<std::vector<uint32>>& Bins) {
  ForEachTile(Fr, Fr.Tris[DrawIndex], [&](size_t Tile) { Bins[Tile].push_back(DrawIndex); });
}

// The opaque triangles into their tiles on the threads, each tile's list in
// draw order as one thread would make it: ranges of triangles count their
// tiles' entries, then write them at offsets summed in range order.
void BinOpaque(FFrame& Fr, const std::vector<bool>& IsTranslucent) {
  constexpr size_t kRange = 1 << 15;
  const size_t NumTiles = Fr.OpaqueBins.size(), NumRanges = (Fr.Tris.size() + kRange - 1) / kRange;
  std::vector<uint32> Counts(NumRanges * NumTiles, 0);  // then each range's first slot in each tile
  ParallelFor(Fr.Threads, NumRanges, [&](size_t R) {
    // Each range counts in its own row of the table, so the threads share no counter.
    uint32* C = &Counts[R * NumTiles];
    for (size_t D = R * kRange; D < std::min(Fr.Tris.size(), (R + 1) * kRange); ++D)
      if (!IsTranslucent[D]) ForEachTile(Fr, Fr.Tris[D], [&](size_t Tile) { ++C[Tile]; });
  });
  for (size_t Tile = 0; Tile < NumTiles; ++Tile) {
    uint32 Total = 0;
    // Replaces each count by the sum of those before it: counts 3, 0, 2 for one tile become first
    // slots 0, 3, 3 with a total of 5.
    for (size_t R = 0; R < NumRanges; ++R) Total += std::exchange(Counts[R * NumTiles + Tile], Total);
    Fr.OpaqueBins[Tile].resize(Total);
  }
  // Must use the same ranges and the same translucency test as the counting pass. The slots of
  // different ranges are then disjoint, and the threads can write one list without a lock.
  ParallelFor(Fr.Threads, NumRanges, [&](size_t R) {
    uint32* Next = &Counts[R * NumTiles];
    for (size_t D = R * kRange; D < std::min(Fr.Tris.size(), (R + 1) * kRange); ++D)
      if (!IsTranslucent[D])
        ForEachTile(Fr, Fr.Tris[D], [&](size_t Tile) { Fr.OpaqueBins[Tile][Next[Tile]++] = uint32(D); });
  });
}

bool IsBackFacing(const FFrame& Fr, const FRenderMesh& M, uint32 Tri) {
  const FVec3f N = FaceNormal(M, Tri);
  // A normal this short gives no usable direction, so the triangle counts as front facing and the
  // area test in EmitTriangle decides.
  if (Dot(N, N) < 0.5f) return false;
  // Any corner would serve, because the normal is perpendicular to the whole plane and the sign of
  // the dot product is the same for each.
  const FVec3f ToEye = Fr.Proj.bOrtho ? -Fr.Proj.F : Fr.Proj.LensPosition() - M.Positions[M.Indices[size_t(Tri) * 3]];
  return Dot(N, ToEye) < 0.0f;
}

// An index that is negative or past the end yields the default material, so MF.Material is never
// null.
const FRenderMaterial& MaterialOf(const FRenderScene& Scene, int32 Index) {
  return Index >= 0 && size_t(Index) < Scene.Materials.size() ? Scene.Materials[size_t(Index)]
                                                              : DefaultRenderMaterial();
}

}  // namespace

void PrepareMeshes(FFrame& Fr) {
  const FRenderScene& Scene = *Fr.Scene;
  Fr.Meshes.resize(Scene.Meshes.size());
  std::vector<std::vector<FVec3f>> Views(Scene.Meshes.size());
  // Work items of at most kChunk vertices or triangles, so one large mesh spreads over the threads.
  constexpr size_t kChunk = 1 << 15;
  struct FRange {
    uint32 Mesh;
    size_t Begin, End;
  };
  std::vector<FRange> VertexRanges, TriRanges;
  for (size_t MI = 0; MI < Scene.Meshes.size(); ++MI) {
    const FRenderMesh& M = Scene.Meshes[MI];
    FMeshFrame& MF = Fr.Meshes[MI];
    MF.Mesh = &M;
    MF.Material = &MaterialOf(Scene, M.MaterialIndex);
    const size_t NV = M.Positions.size();
    // A vertex stream is used only with one entry per position; an index checked against the
    // positions is then valid for it too.
    MF.bHasNormals = M.Normals.size() == NV;
    MF.bHasUV = M.UV0.size() == NV;
    MF.bHasColors = M.Colors.size() == NV;
    if (MF.bHasNormals) {
      if (M.Tangents.size() == NV) {
        MF.Tangents = &M.Tangents;
      } else if (MF.Material->NormalMap) {
        // MF.Tangents points into this same element, so Fr.Meshes must not be resized or have its
        // elements copied afterwards.
        MF.GeneratedTangents = GenerateTangents(M);
        MF.Tangents = &MF.GeneratedTangents;
      }
    }
    Views[MI].resize(NV);
    // 70000 vertices give ranges of 32768, 32768 and 4464.
    for (size_t B = 0; B < NV; B += kChunk) VertexRanges.push_back({uint32(MI), B, std::min(NV, B + kChunk)});
    const size_t NT = M.Indices.size() / 3;
    for (size_t B = 0; B < NT; B += kChunk) TriRanges.push_back({uint32(MI), B, std::min(NT, B + kChunk)});
  }
  // All vertices have to be finished before the triangle pass, since a triangle may use vertices
  // from any range of its mesh.
  ParallelFor(Fr.Threads, VertexRanges.size(), [&](size_t I) {
    const FRange& R = VertexRanges[I];
    const std::vector<FVec3f>& P = Scene.Meshes[R.Mesh].Positions;
    std::vector<FVec3f>& V = Views[R.Mesh];
    for (size_t J = R.Begin; J < R.End; ++J) V[J] = Fr.Proj.ToView(P[J]);
  });

  struct FChunk {
    std::vector<FDrawTri> Tris;
    std::vector<FVec3f> ClipBary;
    std::vector<uint32> Translucent;  // into this chunk's Tris
    std::vector<float> Depth;
  };
  std::vector<FChunk> Chunks(TriRanges.size());
  ParallelFor(Fr.Threads, TriRanges.size(), [&](size_t I) {
    const FRange& R = TriRanges[I];
    const FRenderMesh& M = Scene.Meshes[R.Mesh];
    const FMeshFrame& MF = Fr.Meshes[R.Mesh];
    const std::vector<FVec3f>& View = Views[R.Mesh];
    const size_t NV = M.Positions.size();
    const bool bCull = !MF.Material->bTwoSided;
    const bool bTranslucent = MF.Material->BlendMode == EBlendMode::BLEND_Translucent;
    FChunk& C = Chunks[I];
    for (size_t T = R.Begin; T < R.End; ++T) {
      const uint32* Idx = &M.Indices[T * 3];
      // Skips a triangle with an index past the vertices before anything is read through it.
      if (Idx[0] >= NV || Idx[1] >= NV || Idx[2] >= NV) continue;
      const FVec3f V[3] = {View[Idx[0]], View[Idx[1]], View[Idx[2]]};
      if (V[0].Z < kNear && V[1].Z < kNear && V[2].Z < kNear) continue;
      if (bCull && IsBackFacing(Fr, M, uint32(T))) continue;
      // One triangle can emit zero, one or two draw triangles, so the loop below marks whatever
      // was added since this point.
      const size_t Before = C.Tris.size();
      EmitTriangle(Fr.Proj, C.Tris, C.ClipBary, R.Mesh, uint32(T), V);
      if (bTranslucent)
        for (size_t D = Before; D < C.Tris.size(); ++D) {
          C.Translucent.push_back(uint32(D));
          // Mean view depth of the unclipped corners, so both halves of a clipped triangle sort as
          // equals.
          C.Depth.push_back((V[0].Z + V[1].Z + V[2].Z) / 3.0f);
        }
    }
  });
  Views.clear();

  // Chunks joined in order, so the draw list does not depend on the thread count.
  std::vector<uint32> Translucent;
  std::vector<float> TranslucentDepth;
  // The extra last entry holds the total: chunk sizes 5, 0, 7 give offsets 0, 5, 5, 12.
  std::vector<size_t> TriOffset(Chunks.size() + 1, 0), ClipOffset(Chunks.size() + 1, 0);
  for (size_t I = 0; I < Chunks.size(); ++I) {
    TriOffset[I + 1] = TriOffset[I] + Chunks[I].Tris.size();
    ClipOffset[I + 1] = ClipOffset[I] + Chunks[I].ClipBary.size();
    for (size_t K = 0; K < Chunks[I].Translucent.size(); ++K) {
      Translucent.push_back(Chunks[I].Translucent[K] + uint32(TriOffset[I]));
      TranslucentDepth.push_back(Chunks[I].Depth[K]);
    }
  }
  Fr.Tris.resize(TriOffset.back());
  Fr.ClipBary.resize(ClipOffset.back());
  ParallelFor(Fr.Threads, Chunks.size(), [&](size_t I) {
    FChunk& C = Chunks[I];
    // ClipOffset counts single weights vectors and Clip counts groups of three, so an offset of 12
    // becomes a base of 4.
    const int32 ClipBase = int32(ClipOffset[I] / 3);
    for (size_t K = 0; K < C.Tris.size(); ++K) {
      FDrawTri& T = Fr.Tris[TriOffset[I] + K];
      T = C.Tris[K];
      if (T.Clip >= 0) T.Clip += ClipBase;
    }
    std::copy(C.ClipBary.begin(), C.ClipBary.end(), Fr.ClipBary.begin() + std::ptrdiff_t(ClipOffset[I]));
    // Releases the chunk's arrays as soon as they are copied, rather than holding every chunk
    // until the end.
    C = FChunk();
  });

  const size_t NumTiles = size_t(Fr.TilesX) * Fr.TilesY;
  Fr.OpaqueBins.assign(NumTiles, {});
  Fr.TranslucentBins.assign(NumTiles, {});
  std::vector<bool> IsTranslucent(Fr.Tris.size(), false);
  // Filled on one thread because vector<bool> packs its flags into shared words; BinOpaque's
  // threads only read it.
  for (uint32 D : Translucent) IsTranslucent[D] = true;
  BinOpaque(Fr, IsTranslucent);
  // Far to near, so each tile's list is already in blending order.
  std::vector<uint32> Order(Translucent.size());
  for (uint32 I = 0; I < Order.size(); ++I) Order[I] = I;
  // The stable sort keeps draw order among equal depths, so the result does not vary between runs
  // or thread counts.
  std::stable_sort(Order.begin(), Order.end(),
                   [&](uint32 A, uint32 B) { return TranslucentDepth[A] > TranslucentDepth[B]; });
  for (uint32 I : Order) Bin(Fr, Translucent[I], Fr.TranslucentBins);
}

// Diagonal of the box around all finite vertices: extents of 3, 4 and 0 give 5. Without a finite
// vertex the box stays inverted and the result is 100.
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

namespace {

// Opacity at the barycentric point B, whether or not it is a corner. The UV derivatives are zero
// because a shadow ray has no pixel footprint here, and a missing colour stream counts as white.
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

// Masked meshes do cast; the filter set in PrepareShadows decides hit by hit.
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
    // The mesh index is hashed because hits name scene meshes: the same geometry in another slot
    // needs another BVH. Opacity settings are left out, as the BVH holds geometry only and the
    // filter reads them for each hit.
    const uint64 Head[3] = {MI, M.Positions.size(), M.Indices.size()};
    H = HashBytes({reinterpret_cast<const uint8*>(Head), sizeof(Head)}, H);
    H = HashBytes({reinterpret_cast<const uint8*>(M.Positions.data()), M.Positions.size() * sizeof(FVec3f)}, H);
    H = HashBytes({reinterpret_cast<const uint8*>(M.Indices.data()), M.Indices.size() * sizeof(uint32)}, H);
  }
  return H;
}

FShadowCasters BuildShadowCasters(const FFrame& Fr) {
  const FRenderScene& Scene = *Fr.Scene;
  // One entry per scene mesh, empty for those that cast no shadow, so that hits name scene meshes.
  std::vector<FShadowBVH::FMesh> Meshes(Scene.Meshes.size());
  for (size_t MI = 0; MI < Scene.Meshes.size(); ++MI) {
    const FRenderMesh& M = Scene.Meshes[MI];
    if (CastsShadow(M, *Fr.Meshes[MI].Material)) Meshes[MI] = {M.Positions, M.Indices};
  }
  FShadowCasters Out;
  Out.BVH = FShadowBVH(Meshes);
  return Out;
}

}  // namespace

void PrepareShadows(FFrame& Fr, const FShadowCasterCache& Cache) {
  const FRenderScene& Scene = *Fr.Scene;
  bool bAnyShadow = false;
  for (const FRenderLight& L : Scene.Lights) bAnyShadow |= L.bCastShadows;
  // The environment's occlusion and the backdrop's contact shadow trace the casters too.
  bAnyShadow |= Scene.Environment.IsValid();
  if (!bAnyShadow) return;
  Fr.Casters = Cache.Get(ShadowCasterKey(Fr), [&Fr] { return BuildShadowCasters(Fr); });
  bool bAnyMasked = false;
  for (const FMeshFrame& MF : Fr.Meshes) bAnyMasked |= MF.Material->BlendMode == EBlendMode::BLEND_Masked;
  if (bAnyMasked) {
    // The filter holds Fr by reference and Fr.Lighting points at the stored function, so Fr must
    // stay at its address while shadows are traced. Returning true keeps the hit.
    Fr.ShadowFilter = [&Fr](uint32 Mesh, uint32 Tri, float U, float V) {
      if (Mesh >= Fr.Meshes.size()) return true;
      const FRenderMaterial& Mat = *Fr.Meshes[Mesh].Material;
      if (Mat.BlendMode != EBlendMode::BLEND_Masked) return true;
      // U and V weight the second and third corners: U = 0.25 and V = 0.5 leave 0.25 for the
      // first.
      return MaskedAlphaAtCorner(Fr, Mesh, Tri, {1.0f - U - V, U, V}) >= Mat.AlphaCutoff;
    };
    Fr.Lighting.ShadowFilter = &Fr.ShadowFilter;
  }
  // Points into the object held by Fr.Casters, so replacing Casters means setting this again.
  Fr.Lighting.Shadows = &Fr.Casters->BVH;
}

}  // namespace kelvo::renderer::raster
