#include "engine/renderer/raster/ShadowBVH.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo::renderer {

namespace {
constexpr uint32 kLeafSize = 4;
constexpr int32 kMaxDepth = 60;  // degenerate inputs stop splitting here
constexpr int32 kBins = 16;

struct FBounds {
  float Min[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::max()};
  float Max[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                  -std::numeric_limits<float>::max()};
  void Grow(const FBounds& B) {
    for (int A = 0; A < 3; ++A) {
      Min[A] = std::min(Min[A], B.Min[A]);
      Max[A] = std::max(Max[A], B.Max[A]);
    }
  }
  void Grow(const float* P) {
    for (int A = 0; A < 3; ++A) {
      Min[A] = std::min(Min[A], P[A]);
      Max[A] = std::max(Max[A], P[A]);
    }
  }
  float HalfArea() const {
    if (Min[0] > Max[0]) return 0.0f;
    const float X = Max[0] - Min[0], Y = Max[1] - Min[1], Z = Max[2] - Min[2];
    return X * Y + Y * Z + Z * X;
  }
};
}  // namespace

struct FShadowBVH::FBuildItem {
  FBounds Box;
  float Centroid[3];
  uint32 Tri;
};

FShadowBVH::FShadowBVH(std::vector<FTriangle> Triangles) : Tris(std::move(Triangles)) {
  if (Tris.empty()) return;
  std::vector<FBuildItem> Items(Tris.size());
  for (size_t I = 0; I < Tris.size(); ++I) {
    const FTriangle& T = Tris[I];
    const FVec3f P[3] = {T.V0, T.V0 + T.E1, T.V0 + T.E2};
    FBuildItem& It = Items[I];
    for (const FVec3f& V : P) {
      const float C[3] = {V.X, V.Y, V.Z};
      It.Box.Grow(C);
    }
    for (int A = 0; A < 3; ++A) It.Centroid[A] = 0.5f * (It.Box.Min[A] + It.Box.Max[A]);
    It.Tri = uint32(I);
  }
  Nodes.reserve(2 * Tris.size() / kLeafSize + 1);
  Build(0, uint32(Items.size()), Items, 0);
  // Leaves refer to ranges of Items: put the triangles in that order.
  std::vector<FTriangle> Ordered(Tris.size());
  for (size_t I = 0; I < Items.size(); ++I) Ordered[I] = Tris[Items[I].Tri];
  Tris = std::move(Ordered);
}

uint32 FShadowBVH::Build(uint32 Begin, uint32 End, std::vector<FBuildItem>& Items, int32 Depth) {
  const uint32 Index = uint32(Nodes.size());
  Nodes.emplace_back();
  FBounds Box, CBox;
  for (uint32 I = Begin; I < End; ++I) {
    Box.Grow(Items[I].Box);
    CBox.Grow(Items[I].Centroid);
  }
  for (int A = 0; A < 3; ++A) {
    Nodes[Index].Min[A] = Box.Min[A];
    Nodes[Index].Max[A] = Box.Max[A];
  }

  int32 Axis = 0;
  for (int A = 1; A < 3; ++A)
    if (CBox.Max[A] - CBox.Min[A] > CBox.Max[Axis] - CBox.Min[Axis]) Axis = A;
  const float Lo = CBox.Min[Axis], Extent = CBox.Max[Axis] - CBox.Min[Axis];
  const uint32 Count = End - Begin;
  if (Count <= kLeafSize || Depth >= kMaxDepth || !(Extent > 0.0f)) {
    Nodes[Index].First = Begin;
    Nodes[Index].Count = Count;
    return Index;
  }

  // Binned surface-area heuristic along the widest centroid axis.
  FBounds BinBox[kBins];
  uint32 BinCount[kBins] = {};
  const float Scale = float(kBins) / Extent;
  auto BinOf = [&](const FBuildItem& It) { return std::min(int32((It.Centroid[Axis] - Lo) * Scale), kBins - 1); };
  for (uint32 I = Begin; I < End; ++I) {
    const int32 B = BinOf(Items[I]);
    BinBox[B].Grow(Items[I].Box);
    ++BinCount[B];
  }
  float RightArea[kBins] = {};
  uint32 RightCount[kBins] = {};
  {
    FBounds Acc;
    uint32 N = 0;
    for (int32 B = kBins - 1; B > 0; --B) {
      Acc.Grow(BinBox[B]);
      N += BinCount[B];
      RightArea[B] = Acc.HalfArea();
      RightCount[B] = N;
    }
  }
  float BestCost = std::numeric_limits<float>::max();
  int32 BestSplit = -1;
  {
    FBounds Acc;
    uint32 N = 0;
    for (int32 B = 1; B < kBins; ++B) {
      Acc.Grow(BinBox[B - 1]);
      N += BinCount[B - 1];
      if (N == 0 || RightCount[B] == 0) continue;
      const float Cost = Acc.HalfArea() * float(N) + RightArea[B] * float(RightCount[B]);
      if (Cost < BestCost) {
        BestCost = Cost;
        BestSplit = B;
      }
    }
  }
  uint32 Mid;
  if (BestSplit > 0) {
    Mid = uint32(std::partition(Items.begin() + Begin, Items.begin() + End,
                                [&](const FBuildItem& It) { return BinOf(It) < BestSplit; }) -
                 Items.begin());
  } else {
    Mid = Begin + Count / 2;
    std::nth_element(Items.begin() + Begin, Items.begin() + Mid, Items.begin() + End,
                     [Axis](const FBuildItem& A, const FBuildItem& B) { return A.Centroid[Axis] < B.Centroid[Axis]; });
  }
  if (Mid == Begin || Mid == End) Mid = Begin + Count / 2;

  Build(Begin, Mid, Items, Depth + 1);
  const uint32 Right = Build(Mid, End, Items, Depth + 1);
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
