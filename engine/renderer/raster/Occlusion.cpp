#include "engine/renderer/raster/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/Environment.h"
#include "engine/renderer/EnvironmentLighting.h"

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

constexpr double kR2A1 = 0.7548776662466927, kR2A2 = 0.5698402909980532;

double Fract(double V) { return V - std::floor(V); }

// The R2 sequence shifted by a pixel's offset (toroidally).
class FSequence {
 public:
  FSequence(FVec2f Shift, FVec2f Extra) : R1(double(Shift.X) + Extra.X), R2(double(Shift.Y) + Extra.Y) {}
  FVec2f Point(uint32 Index) const {
    return {std::min(float(Fract(R1 + kR2A1 * double(Index))), 0.99999994f),
            std::min(float(Fract(R2 + kR2A2 * double(Index))), 0.99999994f)};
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

// How much more light than the irradiance lookup assumed a sample's rays
// may find on the ground: a bright spot of the projection must not flare a pixel.
constexpr float kGroundWeightCap = 4.0f;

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

int32 OcclusionRaysPerSample(int32 SamplesPerPixel) {
  const int32 N = std::max(SamplesPerPixel, 1);
  return std::max(kOcclusionRays, (kMinRaysPerPixel + N - 1) / N);
}

int32 GroundPacketsPerPixel(int32 SamplesPerPixel) {
  const int32 Rays = std::max(2 * kMinRaysPerPixel, 2 * std::max(SamplesPerPixel, 1));
  return (Rays + kGroundRays - 1) / kGroundRays;
}

FOcclusionSeed MakeOcclusionSeed(const FFrame& Fr, int32 PX, int32 PY, int32 Sample) {
  FOcclusionSeed S;
  // Interleaved gradient noise in one dimension and the R2 dither in the
  // other: neighbours get far-apart shifts, with no clumps as white noise has.
  const uint32 H = Hash(Fr.Seed * 0x85EBCA77u + 0x27d4eb2fu);
  const double OX = double(H & 0xFFFFu) / 65536.0, OY = double(H >> 16) / 65536.0;
  const double Ign = Fract(52.9829189 * Fract(0.06711056 * double(PX) + 0.00583715 * double(PY)));
  const double Dither = Fract(kR2A1 * double(PX) + kR2A2 * double(PY));
  S.Shift = {float(Fract(Ign + OX)), float(Fract(Dither + OY))};
  S.FirstIndex = Fr.SampleBase + uint32(Sample);
  return S;
}

FOcclusionSeed MakePixelSeed(const FFrame& Fr, int32 PX, int32 PY) {
  FOcclusionSeed S = MakeOcclusionSeed(Fr, PX, PY, 0);
  S.FirstIndex = Fr.SampleBase / uint32(std::max(Fr.Samples, 1));
  return S;
}

FEnvironmentOpenness EnvironmentVisibility(const FFrame& Fr, const FVec3f& P, const FVec3f& GeoN, const FVec3f& N,
                                           const FOcclusionSeed& Seed) {
  if (!HasCasters(Fr)) return {};
  const float Reach = std::max(Fr.Lighting.SceneScale * kOcclusionReach, 1.0f);
  const FRenderScene& Scene = *Fr.Scene;
  // The mean radiance the irradiance lookup assumes about N: a ray's
  // difference from it is what the ground changes.
  const float Assumed =
      Scene.Environment.bVisibleToCamera && Scene.Backdrop.IsValid() && Fr.Lighting.Environment
          ? Luminance(Fr.Lighting.Environment->Diffuse(EnvironmentLocalDirection(Scene.Environment, N))) *
                Scene.Environment.Intensity
          : 0.0f;
  const bool bBackdrop = Assumed > 0.0f && std::isfinite(Assumed);
  float Arrives = 0.0f;
  int32 Open = 0;
  const int32 Rays = Fr.OcclusionRays;
  const FSequence Sequence(Seed.Shift, {0.0f, 0.0f});
  for (int32 K = 0; K < Rays; ++K) {
    FVec3f D = AboutNormal(N, Sequence.Point(Seed.FirstIndex * uint32(Rays) + uint32(K)));
    // A shading normal may lean a ray under the face: it leaves by the face's side.
    if (Dot(D, GeoN) <= 0.0f) D = Normalize(D + GeoN * (1e-3f - 2.0f * Dot(D, GeoN)));
    if (Blocked(Fr, P, GeoN, D, Reach)) continue;
    ++Open;
    // A surface facing down sees the ground, which shows the environment
    // from the projection point and not from infinity (often much darker
    // than the studio's lower half): the ray brings the difference, against
    // the mean the irradiance assumed (the sum over the rays is unbiased).
    FBackdropHit Hit;
    if (bBackdrop && D.Z < 0.0f && IntersectBackdrop(Scene.Backdrop, P, D, Hit) && Hit.bGround) {
      const float FromInfinity = Luminance(SampleEnvironment(Scene.Environment, D));
      const float Shown =
          Luminance(SampleEnvironment(Scene.Environment, BackdropLookupDirection(Scene.Backdrop, Hit.Position)));
      if (std::isfinite(Shown) && std::isfinite(FromInfinity)) {
        Arrives += 1.0f + (Shown - FromInfinity) / Assumed;
        continue;
      }
    }
    Arrives += 1.0f;
  }
  return {float(Open) / float(Rays), std::clamp(Arrives / float(Rays), 0.0f, kGroundWeightCap)};
}

FGroundSky TraceGroundSky(const FFrame& Fr, const FVec3f& P, const FOcclusionSeed& Seed) {
  FGroundSky Out;
  if (!HasCasters(Fr) || Fr.GroundSky.size() != size_t(kGroundSkyCells) * kGroundSkyCells) return Out;
  static_assert(kGroundRays == 4, "the ground's rays are traced in packets of four");
  constexpr float Infinity = std::numeric_limits<float>::infinity();
  const FVec3f Up{0, 0, 1};
  const float Eps = 0.02f + 2e-5f * Fr.Lighting.SceneScale;
  const FVec3f Origin = P + Up * Eps;
  const FSequence Sequence(Seed.Shift, {0.381966f, 0.618034f});
  const FSteepRayTest Steep(*Fr.Lighting.Shadows, Origin);
  const int32 Packets = Fr.GroundPackets;
  const float RayWeight = 3.14159265f / float(kGroundRays * Packets);
  FShadowCatcher Sky;
  for (int32 Packet = 0; Packet < Packets; ++Packet) {
    FVec3f Dirs[kGroundRays];
    float SkyLum[kGroundRays];
    bool bAny = false;
    for (int32 K = 0; K < kGroundRays; ++K) {
      const uint32 Index = (Seed.FirstIndex * uint32(Packets) + uint32(Packet)) * kGroundRays + uint32(K);
      const FVec2f U = Sequence.Point(Index);
      const int32 CX = std::min(int32(U.X * kGroundSkyCells), kGroundSkyCells - 1);
      const int32 CY = std::min(int32(U.Y * kGroundSkyCells), kGroundSkyCells - 1);
      SkyLum[K] = Fr.GroundSky[size_t(CY) * kGroundSkyCells + CX];
      // A zero direction is traced as open.
      Dirs[K] = Steep.Misses(U) ? FVec3f{0, 0, 0} : CosineDirectionAboutUp(U.X, U.Y);
      bAny |= Dot(Dirs[K], Dirs[K]) > 0.0f;
    }
    bool Hit[kGroundRays] = {false, false, false, false};
    if (bAny) Fr.Lighting.Shadows->Occluded4(Origin, Dirs, Infinity, Fr.Lighting.ShadowFilter, Hit);
    // Cosine-weighted: each ray carries pi L / K of irradiance.
    for (int32 K = 0; K < kGroundRays; ++K) Sky.Add(SkyLum[K] * RayWeight, Hit[K] ? 0.0f : 1.0f);
  }
  Out.Total = Sky.Total();
  Out.Arrives = Sky.Ratio();
  return Out;
}

FGroundLight GroundLightShare(const FFrame& Fr, const FVec3f& P, const FGroundSky& Sky, FVec2f LightSample) {
  if (!HasCasters(Fr)) return {};
  const FVec3f Up{0, 0, 1};
  FShadowCatcher Lights;
  FLightingContext Open = Fr.Lighting;
  Open.Shadows = nullptr;
  for (const FRenderLight& Light : Fr.Scene->Lights) {
    FVec3f L;
    const float Unshadowed = Luminance(LightIrradiance(Light, P, Up, Up, Open, L, LightSample));
    if (!(Unshadowed > 0.0f)) continue;
    const float Shadowed = Luminance(LightIrradiance(Light, P, Up, Up, Fr.Lighting, L, LightSample));
    Lights.Add(Unshadowed, Shadowed / Unshadowed);
  }
  const double Total = Sky.Total + Lights.Total();
  FGroundLight Out;
  if (!(Total > 0.0)) return Out;
  Out.EnvironmentWeight = float(Sky.Total / Total);
  Out.EnvironmentArrives = Sky.Arrives;
  Out.LightsArrive = float(Lights.Arriving() / Total);
  return Out;
}

}  // namespace kelvo::renderer::raster
