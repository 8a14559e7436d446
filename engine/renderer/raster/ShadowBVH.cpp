#include "engine/renderer/raster/ShadowBVH.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kelvo::renderer {

namespace {
constexpr uint32 kLeafSize = 4;
constexpr int32 kMaxDepth = 60;  // degenerate inputs stop splitting here
}  // namespace

FShadowBVH::FShadowBVH(std::vector<FTriangle> Triangles) : Tris(std::move(Triangles)) {
  if (Tris.empty()) return;
  std::vector<FVec3f> Centroids(Tris.size());
  for (size_t I = 0; I < Tris.size(); ++I) {
    const FTriangle& T = Tris[I];
    Centroids[I] = T.V0 + (T.E1 + T.E2) * (1.0f / 3.0f);
  }
  Nodes.reserve(2 * Tris.size() / kLeafSize + 1);
  Build(0, uint32(Tris.size()), Centroids, 0);
}

uint32 FShadowBVH::Build(uint32 Begin, uint32 End, std::vector<FVec3f>& Centroids, int32 Depth) {
  const uint32 Index = uint32(Nodes.size());
  Nodes.emplace_back();
  float Mn[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  float Mx[3] = {-Mn[0], -Mn[1], -Mn[2]};
  float CMn[3] = {Mn[0], Mn[1], Mn[2]}, CMx[3] = {Mx[0], Mx[1], Mx[2]};
  for (uint32 I = Begin; I < End; ++I) {
    const FTriangle& T = Tris[I];
    const FVec3f P[3] = {T.V0, T.V0 + T.E1, T.V0 + T.E2};
    for (const FVec3f& V : P) {
      const float C[3] = {V.X, V.Y, V.Z};
      for (int A = 0; A < 3; ++A) { Mn[A] = std::min(Mn[A], C[A]); Mx[A] = std::max(Mx[A], C[A]); }
    }
    const float C[3] = {Centroids[I].X, Centroids[I].Y, Centroids[I].Z};
    for (int A = 0; A < 3; ++A) { CMn[A] = std::min(CMn[A], C[A]); CMx[A] = std::max(CMx[A], C[A]); }
  }
  for (int A = 0; A < 3; ++A) { Nodes[Index].Min[A] = Mn[A]; Nodes[Index].Max[A] = Mx[A]; }

  int32 Axis = 0;
  for (int A = 1; A < 3; ++A)
    if (CMx[A] - CMn[A] > CMx[Axis] - CMn[Axis]) Axis = A;
  if (End - Begin <= kLeafSize || Depth >= kMaxDepth || !(CMx[Axis] - CMn[Axis] > 0.0f)) {
    Nodes[Index].First = Begin;
    Nodes[Index].Count = End - Begin;
    return Index;
  }
  // Median split on the widest centroid axis: sorts triangles and centroids together through an index.
  const uint32 Mid = Begin + (End - Begin) / 2;
  std::vector<uint32> Order(End - Begin);
  std::iota(Order.begin(), Order.end(), Begin);
  auto Key = [&](uint32 I) { const FVec3f& C = Centroids[I]; return Axis == 0 ? C.X : Axis == 1 ? C.Y : C.Z; };
  std::nth_element(Order.begin(), Order.begin() + (Mid - Begin), Order.end(),
                   [&](uint32 A, uint32 B) { return Key(A) < Key(B); });
  std::vector<FTriangle> TmpT(Order.size());
  std::vector<FVec3f> TmpC(Order.size());
  for (size_t I = 0; I < Order.size(); ++I) { TmpT[I] = Tris[Order[I]]; TmpC[I] = Centroids[Order[I]]; }
  std::copy(TmpT.begin(), TmpT.end(), Tris.begin() + Begin);
  std::copy(TmpC.begin(), TmpC.end(), Centroids.begin() + Begin);
  TmpT.clear(); TmpT.shrink_to_fit();

  Build(Begin, Mid, Centroids, Depth + 1);
  const uint32 Right = Build(Mid, End, Centroids, Depth + 1);
  Nodes[Index].First = Right;
  Nodes[Index].Count = 0;
  return Index;
}

bool FShadowBVH::Occluded(const FVec3f& O, const FVec3f& D, float MaxT, const FHitFilter* Filter) const {
  if (Nodes.empty() || !(MaxT > 0.0f)) return false;
  const float Inv[3] = {1.0f / D.X, 1.0f / D.Y, 1.0f / D.Z};
  const float Org[3] = {O.X, O.Y, O.Z};
  uint32 Stack[128];
  int32 Top = 0;
  Stack[Top++] = 0;
  while (Top > 0) {
    const FNode& N = Nodes[Stack[--Top]];
    float T0 = 0.0f, T1 = MaxT;
    bool bMiss = false;
    for (int A = 0; A < 3 && !bMiss; ++A) {
      float TN = (N.Min[A] - Org[A]) * Inv[A], TF = (N.Max[A] - Org[A]) * Inv[A];
      if (TN > TF) std::swap(TN, TF);
      // NaN (a zero direction component on the slab's plane) leaves the interval as it was.
      if (TN > T0) T0 = TN;
      if (TF < T1) T1 = TF;
      bMiss = T0 > T1;
    }
    if (bMiss) continue;
    if (N.Count == 0) {
      if (Top + 2 > int32(std::size(Stack))) return false;  // never with the depth cap
      Stack[Top++] = N.First;
      Stack[Top++] = uint32(&N - Nodes.data()) + 1;
      continue;
    }
    for (uint32 I = N.First; I < N.First + N.Count; ++I) {
      const FTriangle& T = Tris[I];
      const FVec3f P = Cross(D, T.E2);
      const float Det = Dot(T.E1, P);
      if (std::fabs(Det) < 1e-12f) continue;
      const float InvDet = 1.0f / Det;
      const FVec3f S = O - T.V0;
      const float U = Dot(S, P) * InvDet;
      if (U < 0.0f || U > 1.0f) continue;
      const FVec3f Q = Cross(S, T.E1);
      const float V = Dot(D, Q) * InvDet;
      if (V < 0.0f || U + V > 1.0f) continue;
      const float Th = Dot(T.E2, Q) * InvDet;
      if (Th <= 0.0f || Th >= MaxT) continue;
      if (Filter && *Filter && !(*Filter)(T.Id, U, V)) continue;
      return true;
    }
  }
  return false;
}

}  // namespace kelvo::renderer
