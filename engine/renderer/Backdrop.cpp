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
  }
  if (!(Exit > 0.0f) || Exit < Enter || !std::isfinite(Exit)) return false;
  Out.T = Exit;
  Out.Position = Origin + Dir * Exit;
  Out.bGround = Exit >= GroundExit * (1.0f - 1e-6f);
  if (Out.bGround) Out.Position.Z = B.Center.Z;
  return true;
}

FVec3f BackdropLookupDirection(const FRenderBackdrop& B, const FVec3f& Point) {
  const FVec3f Eye = B.Center + FVec3f{0, 0, std::clamp(B.ProjectionHeight, 1e-3f, 2.0f * B.Radius)};
  const FVec3f D = Normalize(Point - Eye);
  return Dot(D, D) > 0.5f ? D : FVec3f{0, 0, -1};
}

FVec3f CosineDirectionAboutUp(float U, float V) {
  const float R = std::sqrt(std::clamp(U, 0.0f, 1.0f));
  const float Phi = 2.0f * std::numbers::pi_v<float> * V;
  return {R * std::cos(Phi), R * std::sin(Phi), std::sqrt(std::max(0.0f, 1.0f - U))};
}

}  // namespace kelvo::renderer
