#include "engine/renderer/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kelvo::renderer {
namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();

// The span [Enter, Exit] of the ray inside the half-space Z >= Ground, and
// whether leaving it is what ends the span.
void GroundSpan(float OriginZ, float DirZ, float Ground, float& Enter, float& Exit) {
  Enter = -Infinity;
  Exit = Infinity;
  if (DirZ == 0.0f) {
    if (OriginZ < Ground) Enter = Infinity;  // below and parallel: never inside
    return;
  }
  const float T = (Ground - OriginZ) / DirZ;
  if (DirZ < 0.0f)
    Exit = T;
  else
    Enter = T;
}

// The far root of |O + t D - C|^2 = R^2 over the axes listed, or Fallback
// when the ray does not meet that circle or sphere.
float FarRoot(const float* O, const float* D, const float* C, const int* Axes, int NumAxes, float R, float Fallback) {
  float A = 0.0f, B = 0.0f, K = -R * R;
  for (int I = 0; I < NumAxes; ++I) {
    const int Ax = Axes[I];
    const float Oc = O[Ax] - C[Ax];
    A += D[Ax] * D[Ax];
    B += Oc * D[Ax];
    K += Oc * Oc;
  }
  const float Disc = B * B - A * K;
  if (!(A > 0.0f) || !(Disc >= 0.0f)) return Fallback;
  return (-B + std::sqrt(Disc)) / A;
}

// Where a ray from inside leaves a box of half extents H about the origin
// whose edges and corners are rounded with radius R, when that is on a
// rounded part (infinity when it leaves through a flat face): the first exit
// of each edge's rounded prism, then the corner's sphere when that exit lies
// beyond all three inner faces.
float RoundedBoxExit(const float* O, const float* D, const float* H, float R) {
  float Slab[3];
  for (int A = 0; A < 3; ++A)
    Slab[A] = D[A] > 0.0f ? (H[A] - O[A]) / D[A] : D[A] < 0.0f ? (-H[A] - O[A]) / D[A] : Infinity;
  const float Inner[3] = {H[0] - R, H[1] - R, H[2] - R};
  const auto Beyond = [&](float T, int Ax, float& Corner) {
    const float P = O[Ax] + D[Ax] * T;
    Corner = P >= 0.0f ? Inner[Ax] : -Inner[Ax];
    return std::fabs(P) > Inner[Ax];
  };
  const float Face = std::min({Slab[0], Slab[1], Slab[2]});
  float Exit = Face;
  constexpr int Pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& Pair : Pairs) {
    const float T2 = std::min(Slab[Pair[0]], Slab[Pair[1]]);
    float C[3] = {0, 0, 0};
    if (!std::isfinite(T2) || !Beyond(T2, Pair[0], C[Pair[0]]) || !Beyond(T2, Pair[1], C[Pair[1]])) continue;
    Exit = std::min(Exit, FarRoot(O, D, C, Pair, 2, R, T2));
  }
  float C[3];
  if (std::isfinite(Exit) && Beyond(Exit, 0, C[0]) && Beyond(Exit, 1, C[1]) && Beyond(Exit, 2, C[2])) {
    constexpr int All[3] = {0, 1, 2};
    Exit = std::min(Exit, FarRoot(O, D, C, All, 3, R, Exit));
  }
  return Exit < Face ? Exit : Infinity;
}

bool InsideRoundedBox(const float* O, const float* H, float R) {
  float Outside = 0.0f;
  for (int A = 0; A < 3; ++A) {
    const float Q = std::fabs(O[A]) - (H[A] - R);
    if (Q > 0.0f) Outside += Q * Q;
    if (std::fabs(O[A]) > H[A]) return false;
  }
  return Outside <= R * R;
}

}  // namespace

bool IntersectBackdrop(const FRenderBackdrop& B, const FVec3f& Origin, const FVec3f& Dir, FBackdropHit& Out) {
  if (!B.IsValid()) return false;
  const FVec3f O = Origin - B.Center;
  float Enter, Exit;
  GroundSpan(O.Z, Dir.Z, 0.0f, Enter, Exit);
  const float GroundExit = Exit;
  if (B.Shape == EBackdropShape::Dome) {
    const float Bq = Dot(O, Dir);
    const float C = Dot(O, O) - B.Radius * B.Radius;
    const float Disc = Bq * Bq - C;
    if (!(Disc >= 0.0f)) return false;
    const float Root = std::sqrt(Disc);
    Enter = std::max(Enter, -Bq - Root);
    Exit = std::min(Exit, -Bq + Root);
  } else {
    // A cube of side 2 Radius standing on the ground.
    const float Min[3] = {-B.Radius, -B.Radius, 0.0f};
    const float Max[3] = {B.Radius, B.Radius, 2.0f * B.Radius};
    const float Os[3] = {O.X, O.Y, O.Z};
    const float Ds[3] = {Dir.X, Dir.Y, Dir.Z};
    for (int A = 0; A < 3; ++A) {
      if (Ds[A] == 0.0f) {
        if (Os[A] < Min[A] || Os[A] > Max[A]) return false;
        continue;
      }
      float T0 = (Min[A] - Os[A]) / Ds[A], T1 = (Max[A] - Os[A]) / Ds[A];
      if (T0 > T1) std::swap(T0, T1);
      Enter = std::max(Enter, T0);
      Exit = std::min(Exit, T1);
    }
    if (B.Shape == EBackdropShape::Box) {
      // From inside, the rounded box's exit is never past the sharp one's.
      const float Oc[3] = {O.X, O.Y, O.Z - B.Radius};
      const float Half[3] = {B.Radius, B.Radius, B.Radius};
      const float Round = BackdropEdgeRadius(B);
      if (InsideRoundedBox(Oc, Half, Round)) Exit = std::min(Exit, RoundedBoxExit(Oc, Ds, Half, Round));
    }
  }
  if (!(Exit > 0.0f) || Exit < Enter || !std::isfinite(Exit)) return false;
  Out.T = Exit;
  Out.Position = Origin + Dir * Exit;
  Out.bGround = Exit >= GroundExit * (1.0f - 1e-6f);
  if (Out.bGround) Out.Position.Z = B.Center.Z;
  return true;
}

namespace {

// Where the dome's ground meets its wall the surface turns by a right angle
// and the projected image turns with it: its gradient jumps there, and the
// eye sees a seam. Within an edge radius of that line, the image is looked up
// from a point of a cove instead (a quadratic curve from the ground to the
// wall, leaving each along its own slope), blended in and out smoothly, so
// the image bends round the edge; the wall above the cove keeps its image.
FVec3f CoveLookupPoint(const FRenderBackdrop& B, const FVec3f& Point) {
  if (B.Shape != EBackdropShape::Dome) return Point;
  const FVec3f Local = Point - B.Center;
  const float Horizontal = std::sqrt(Local.X * Local.X + Local.Y * Local.Y);
  const float R = B.Radius, W = BackdropCoveWidth(B);
  // Distance along the profile from where the band starts on the ground.
  const float S = Local.Z <= 0.0f ? Horizontal - (R - W) : W + Local.Z;
  if (!(S > 0.0f && S < 2.0f * W) || !(Horizontal > 0.0f)) return Point;
  const float T = S / (2.0f * W), U = 1.0f - T;
  const float CoveOut = U * U * (R - W) + 2.0f * T * U * R + T * T * R;
  const float CoveUp = T * T * W;
  const float Bump = std::sin(std::numbers::pi_v<float> * T);
  const float Blend = Bump * Bump;
  const float Out = Horizontal + (CoveOut - Horizontal) * Blend;
  const float Up = Local.Z + (CoveUp - Local.Z) * Blend;
  const float K = Out / Horizontal;
  return B.Center + FVec3f{Local.X * K, Local.Y * K, Up};
}

}  // namespace

FVec3f BackdropLookupDirection(const FRenderBackdrop& B, const FVec3f& Point) {
  const FVec3f Eye = B.Center + FVec3f{0, 0, std::clamp(B.ProjectionHeight, 1e-3f, 2.0f * B.Radius)};
  const FVec3f D = Normalize(CoveLookupPoint(B, Point) - Eye);
  return Dot(D, D) > 0.5f ? D : FVec3f{0, 0, -1};
}

FVec3f ArrivingLookupDirection(const FRenderScene& Scene, const FVec3f& P, const FVec3f& Direction) {
  if (!Scene.Environment.bVisibleToCamera || !Scene.Backdrop.IsValid()) return Direction;
  FBackdropHit Hit;
  if (!IntersectBackdrop(Scene.Backdrop, P, Direction, Hit)) return Direction;
  return BackdropLookupDirection(Scene.Backdrop, Hit.Position);
}

FVec3f CosineDirectionAboutUp(float U, float V) {
  const float R = std::sqrt(std::clamp(U, 0.0f, 1.0f));
  const float Phi = 2.0f * std::numbers::pi_v<float> * V;
  return {R * std::cos(Phi), R * std::sin(Phi), std::sqrt(std::max(0.0f, 1.0f - U))};
}

}  // namespace kelvo::renderer
