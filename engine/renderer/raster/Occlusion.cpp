/*
 * Estimates by ray tracing how much light gets past the shadow casters. Both estimators return 1
 * at once without casters; otherwise they take an FOcclusionSeed, which fixes the pixel's rotation
 * and the place in the sequence, and trace a few cosine-weighted rays. EnvironmentVisibility
 * counts the open ones, while GroundLightShare weighs each by the sky's luminance and adds the
 * scene's lights. The sky weights come from the table that GroundSkyLuminance builds, which must
 * be in the frame before ground points are shaded, or the sky is left out.
 */
#include "engine/renderer/raster/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/Environment.h"

namespace kelvo::renderer::raster {
namespace {

// Each step can be undone (xor-shifts and odd multipliers), so different inputs never collide.
// Zero maps to zero.
uint32 Hash(uint32 X) {
  X ^= X >> 16;
  X *= 0x7feb352du;
  X ^= X >> 15;
  X *= 0x846ca68bu;
  X ^= X >> 16;
  return X;
}

// The R2 sequence shifted by a pixel's rotation.
class FSequence {
 public:
  // The top 24 bits of each hash over 2^24 give a rotation in [0, 1). The xor makes the two axes
  // rotate differently.
  explicit FSequence(uint32 Pixel)
      : R1(double(Hash(Pixel) >> 8) / 16777216.0), R2(double(Hash(Pixel ^ 0x5bd1e995u) >> 8) / 16777216.0) {}
  FVec2f Point(uint32 Index) const {
    constexpr double A1 = 0.7548776662466927, A2 = 0.5698402909980532;
    const double X = R1 + A1 * double(Index), Y = R2 + A2 * double(Index);
    return {float(X - std::floor(X)), float(Y - std::floor(Y))};
  }

 private:
  double R1, R2;
};

// Rules out, before its direction is worked out, a ray up from a ground point
// that rises too steeply to reach the casters' box: one that at the box's
// horizontal distance is already above its top.
class FSteepRayTest {
 public:
  FSteepRayTest(const FShadowBVH& Casters, const FVec3f& Origin) {
    FVec3f Lo, Hi;
    if (!Casters.Bounds(Lo, Hi)) return;
    // Distance to the box along one axis, zero within its span: for a box from 2 to 5, an origin
    // at 0 or at 7 gives 2, and one at 3 gives 0.
    const float DX = std::max({Lo.X - Origin.X, 0.0f, Origin.X - Hi.X});
    const float DY = std::max({Lo.Y - Origin.Y, 0.0f, Origin.Y - Hi.Y});
    Distance = std::sqrt(DX * DX + DY * DY);
    Rise = Hi.Z - Origin.Z;
    // Bounds that are not finite switch the shortcut off, and each ray is then traced.
    bUsable = std::isfinite(Distance) && std::isfinite(Rise);
  }
  // For the cosine-weighted direction of unit-square point U (CosineDirectionAboutUp).
  bool Misses(FVec2f U) const {
    if (!bUsable) return false;
    const float Horizontal = std::sqrt(std::clamp(U.X, 0.0f, 1.0f)), Up = std::sqrt(std::max(0.0f, 1.0f - U.X));
    // Compares slopes without dividing. With Distance 10, Rise 5 and U.X 0.04, Up is about 0.98
    // and Horizontal 0.2, so 9.8 exceeds 1.001 and the ray misses. The factor 1.001 leaves
    // borderline rays to be traced. A negative Rise means the box lies wholly below the origin.
    return Rise < 0.0f || Up * Distance > Rise * Horizontal * 1.001f;
  }

 private:
  bool bUsable = false;
  float Distance = 0.0f, Rise = 0.0f;
};

// The cosine-weighted direction of a sequence point about N.
FVec3f AboutNormal(const FVec3f& N, FVec2f U) {
  const FVec3f L = CosineDirectionAboutUp(U.X, U.Y);
  const FVec3f Helper = std::fabs(N.Z) < 0.9f ? FVec3f{0, 0, 1} : FVec3f{1, 0, 0};
  const FVec3f T = Normalize(Cross(Helper, N));
  const FVec3f B = Cross(N, T);
  return T * L.X + B * L.Y + N * L.Z;
}

// The start is moved off the surface along both Side and the ray, so that the surface does not
// block itself. The offset grows with the scene as float precision gets coarser: at scale 1000 it
// is 0.04.
bool Blocked(const FFrame& Fr, const FVec3f& P, const FVec3f& Side, const FVec3f& D, float MaxT) {
  const float Eps = 0.02f + 2e-5f * Fr.Lighting.SceneScale;
  return Fr.Lighting.Shadows->Occluded(P + Side * Eps + D * Eps, D, MaxT, Fr.Lighting.ShadowFilter);
}

bool HasCasters(const FFrame& Fr) { return Fr.Lighting.Shadows && !Fr.Lighting.Shadows->Empty(); }

}  // namespace

// An empty result stands for an invalid environment; GroundLightShare checks the table's size and
// then skips the sky. Rows follow the second coordinate of the unit square, columns the first, and
// the lookup must use the same layout.
std::vector<float> GroundSkyLuminance(const FRenderEnvironment& Env) {
  if (!Env.IsValid()) return {};
  constexpr int32 Sub = 2;
  std::vector<float> Cells(size_t(kGroundSkyCells) * kGroundSkyCells);
  for (int32 Y = 0; Y < kGroundSkyCells; ++Y)
    for (int32 X = 0; X < kGroundSkyCells; ++X) {
      float Sum = 0.0f;
      for (int32 J = 0; J < Sub; ++J)
        for (int32 I = 0; I < Sub; ++I) {
          const float U = (float(X) + (float(I) + 0.5f) / Sub) / kGroundSkyCells;
          const float V = (float(Y) + (float(J) + 0.5f) / Sub) / kGroundSkyCells;
          Sum += Luminance(SampleEnvironment(Env, CosineDirectionAboutUp(U, V)));
        }
      Cells[size_t(Y) * kGroundSkyCells + X] = Sum / float(Sub * Sub);
    }
  return Cells;
}

FOcclusionSeed MakeOcclusionSeed(const FFrame& Fr, int32 PX, int32 PY, int32 Sample) {
  FOcclusionSeed S;
  // Hashing PY before mixing in PX keeps the two coordinates from being interchangeable, so
  // neighbouring pixels do not share a pattern.
  S.Pixel = Hash(uint32(PX) * 0x9E3779B1u ^ Hash(uint32(PY) + Fr.Seed * 0x85EBCA77u));
  S.FirstIndex = Fr.SampleBase + uint32(Sample);
  return S;
}

float EnvironmentVisibility(const FFrame& Fr, const FVec3f& P, const FVec3f& GeoN, const FVec3f& N,
                            const FOcclusionSeed& Seed) {
  if (!HasCasters(Fr)) return 1.0f;
  const float Reach = std::max(Fr.Lighting.SceneScale * kOcclusionReach, 1.0f);
  int32 Open = 0;
  const FSequence Sequence(Seed.Pixel);
  for (int32 K = 0; K < kOcclusionRays; ++K) {
    // Each sample takes its own run of points: with two rays, sample 3 uses points 6 and 7, so no
    // point repeats as samples accumulate.
    FVec3f D = AboutNormal(N, Sequence.Point(Seed.FirstIndex * kOcclusionRays + uint32(K)));
    // A shading normal may lean a ray under the face: it leaves by the face's side.
    if (Dot(D, GeoN) <= 0.0f) D = Normalize(D + GeoN * (1e-3f - 2.0f * Dot(D, GeoN)));
    Open += Blocked(Fr, P, GeoN, D, Reach) ? 0 : 1;
  }
  return float(Open) / float(kOcclusionRays);
}

float GroundLightShare(const FFrame& Fr, const FVec3f& P, const FOcclusionSeed& Seed, FVec2f LightSample) {
  if (!HasCasters(Fr)) return 1.0f;
  const FRenderScene& Scene = *Fr.Scene;
  const FVec3f Up{0, 0, 1};
  constexpr float Infinity = std::numeric_limits<float>::infinity();
  FShadowCatcher Catcher;
  if (Fr.GroundSky.size() == size_t(kGroundSkyCells) * kGroundSkyCells) {
    static_assert(kGroundRays == 4, "the ground's rays are traced as one packet of four");
    FVec3f Dirs[kGroundRays];
    float Sky[kGroundRays];
    const float Eps = 0.02f + 2e-5f * Fr.Lighting.SceneScale;
    const FVec3f Origin = P + Up * Eps;
    // The xor gives the ground another rotation than EnvironmentVisibility has for the same pixel.
    const FSequence Sequence(Seed.Pixel ^ 0x68e31da4u);
    const FSteepRayTest Steep(*Fr.Lighting.Shadows, Origin);
    bool bAny = false;
    for (int32 K = 0; K < kGroundRays; ++K) {
      const FVec2f U = Sequence.Point(Seed.FirstIndex * kGroundRays + uint32(K));
      // The fraction can round up to 1.0 as a float, which would index cell 32; the clamp keeps it
      // in cell 31.
      const int32 CX = std::min(int32(U.X * kGroundSkyCells), kGroundSkyCells - 1);
      const int32 CY = std::min(int32(U.Y * kGroundSkyCells), kGroundSkyCells - 1);
      // The sky's weight is stored even for a ray ruled out as too steep, because its light still
      // counts as arriving.
      Sky[K] = Fr.GroundSky[size_t(CY) * kGroundSkyCells + CX];
      // A zero direction is traced as open.
      Dirs[K] = Steep.Misses(U) ? FVec3f{0, 0, 0} : CosineDirectionAboutUp(U.X, U.Y);
      bAny |= Dot(Dirs[K], Dirs[K]) > 0.0f;
    }
    bool Hit[kGroundRays] = {false, false, false, false};
    // Hit starts out false, so when each ray was ruled out the trace is skipped and they all count
    // as open.
    if (bAny) Fr.Lighting.Shadows->Occluded4(Origin, Dirs, Infinity, Fr.Lighting.ShadowFilter, Hit);
    // Cosine-weighted: each ray carries pi L / K of irradiance.
    for (int32 K = 0; K < kGroundRays; ++K) Catcher.Add(Sky[K] * (3.14159265f / kGroundRays), Hit[K] ? 0.0f : 1.0f);
  }
  // A copy of the lighting without casters gives each light's full irradiance. Both calls below
  // use the same LightSample, so their ratio holds the shadow alone.
  FLightingContext Open = Fr.Lighting;
  Open.Shadows = nullptr;
  for (const FRenderLight& Light : Scene.Lights) {
    FVec3f L;
    const float Unshadowed = Luminance(LightIrradiance(Light, P, Up, Up, Open, L, LightSample));
    // Written as a negation so that NaN is skipped along with zero, which would otherwise be a
    // divisor below.
    if (!(Unshadowed > 0.0f)) continue;
    const float Shadowed = Luminance(LightIrradiance(Light, P, Up, Up, Fr.Lighting, L, LightSample));
    Catcher.Add(Unshadowed, Shadowed / Unshadowed);
  }
  return Catcher.Ratio();
}

}  // namespace kelvo::renderer::raster
