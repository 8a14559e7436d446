/*
 * Connects shading points with the lights in two ways. SampleLight picks a direction towards a
 * light and returns its radiance already divided by the density, while IntersectRectLight reports
 * what a ray that happens to meet a rect light finds there. Both use the same frame, distance
 * window and density formula for rect lights, and must stay in step, because the integrator
 * combines the two estimates by their densities.
 */
#include "engine/renderer/pathtracer/LightSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo::renderer::pathtracer {
namespace {

// A point on the disc of the light's source radius that faces P.
FVec3f SampleSourceDisc(const FRenderLight& Light, const FVec3f& P, float U0, float U1) {
  if (Light.SourceRadius <= 0.0f) return Light.Position;
  const FFrame Frame = FFrame::FromNormal(Normalize(P - Light.Position));
  // The square root makes the points uniform over the disc's area instead of crowding at its
  // centre.
  const float R = Light.SourceRadius * std::sqrt(U0);
  const float Phi = 2.0f * Pi * U1;
  return Light.Position + Frame.T * (R * std::cos(Phi)) + Frame.B * (R * std::sin(Phi));
}

float SpotFalloff(const FRenderLight& Light, const FVec3f& FromLight) {
  const float CosOuter = std::cos(Light.OuterConeAngle);
  // The inner angle is capped at the outer one, so the difference used as divisor below does not
  // turn negative.
  const float CosInner = std::cos(std::min(Light.InnerConeAngle, Light.OuterConeAngle));
  const float CosA = Dot(FromLight, Normalize(Light.Direction));
  if (CosA <= CosOuter) return 0.0f;
  // Cones that coincide give a hard edge, which also avoids dividing by almost zero.
  if (CosInner - CosOuter <= 1e-6f) return 1.0f;
  const float T = std::clamp((CosA - CosOuter) / (CosInner - CosOuter), 0.0f, 1.0f);
  // With an outer cosine of 0.5 and an inner one of 0.9, a direction at 0.7 gives T = 0.5 and a
  // falloff of 0.25.
  return T * T;
}

struct FRectFrame {
  FVec3f N, Up, Side;
};

FRectFrame RectFrame(const FRenderLight& Light) {
  const FVec3f N = Normalize(Light.Direction);
  // Light.Up need not be perpendicular to the direction: its part along N is removed before
  // normalising.
  const FVec3f Up = Normalize(Light.Up - N * Dot(Light.Up, N));
  return {N, Up, Cross(Up, N)};
}

}  // namespace

bool IntersectRectLight(const FRenderLight& Light, const FVec3f& O, const FVec3f& D, float TFar, FRectHit& Out) {
  if (Light.Type != ERenderLightType::Rect || Light.Width <= 0.0f || Light.Height <= 0.0f) return false;
  const FRectFrame F = RectFrame(Light);
  const float Den = Dot(D, F.N);
  if (Den >= 0.0f) return false;  // parallel, or arriving at the back
  const float T = Dot(Light.Position - O, F.N) / Den;
  // A surface at TFar hides the light. The negated test also turns away a NaN distance.
  if (!(T > 0.0f) || T >= TFar) return false;
  const FVec3f Local = O + D * T - Light.Position;
  if (std::fabs(Dot(Local, F.Side)) > 0.5f * Light.Width || std::fabs(Dot(Local, F.Up)) > 0.5f * Light.Height)
    return false;
  const float Window = AttenuationWindow(T, Light.AttenuationRadius);
  if (Window <= 0.0f) return false;
  Out.T = T;
  Out.Radiance = ToRgb(Light.Radiance) * Window;
  // Squared distance over projected area, the same density as in SampleLight: head-on at distance
  // 2, a light of area 4 gives 1. Radiance above is not divided by it, unlike Li there.
  Out.Pdf = T * T / (-Den * Light.Width * Light.Height);
  return true;
}

float AttenuationWindow(float Distance, float AttenuationRadius) {
  if (AttenuationRadius <= 0.0f) return 1.0f;
  const float Q = Distance / AttenuationRadius;
  // Stays close to 1 for much of the range: at half the radius it is (1 - 1/16)^2, about 0.88, and
  // from the radius outwards it is 0.
  const float W = std::clamp(1.0f - Q * Q * Q * Q, 0.0f, 1.0f);
  return W * W;
}

bool SampleLight(const FRenderLight& Light, const FVec3f& P, float U0, float U1, FLightSample& Out) {
  const FRgb Radiance = ToRgb(Light.Radiance);
  switch (Light.Type) {
    case ERenderLightType::Directional: {
      Out.Wi = -Normalize(Light.Direction);
      Out.Distance = std::numeric_limits<float>::infinity();
      Out.Li = Radiance;
      // A zero density tells DirectLight that BSDF sampling cannot find this light, so the sample
      // gets full weight.
      Out.Pdf = 0.0f;
      return Length(Out.Wi) > 0.0f;
    }
    case ERenderLightType::Point:
    case ERenderLightType::Spot: {
      const FVec3f L = SampleSourceDisc(Light, P, U0, U1);
      const FVec3f ToLight = L - P;
      const float D = Length(ToLight);
      if (D <= 0.0f) return false;
      Out.Wi = ToLight * (1.0f / D);
      Out.Distance = D;
      // The window is measured from the light's centre, not from the sampled point, so the cutoff
      // does not change with the random numbers.
      float Scale = AttenuationWindow(Length(Light.Position - P), Light.AttenuationRadius);
      if (Light.Type == ERenderLightType::Spot) Scale *= SpotFalloff(Light, -Out.Wi);
      if (Scale <= 0.0f) return false;
      // A sphere light is never closer than its radius; keeps the falloff finite.
      const float D2 = std::max(D * D, std::max(Light.SourceRadius * Light.SourceRadius, 1e-2f));
      Out.Li = Radiance * (Scale / D2);
      Out.Pdf = 0.0f;
      return true;
    }
    case ERenderLightType::Rect: {
      if (Light.Width <= 0.0f || Light.Height <= 0.0f) return false;
      const FRectFrame F = RectFrame(Light);
      const FVec3f N = F.N;
      const FVec3f L = Light.Position + F.Side * ((U0 - 0.5f) * Light.Width) + F.Up * ((U1 - 0.5f) * Light.Height);
      const FVec3f ToLight = L - P;
      const float D2 = Dot(ToLight, ToLight);
      if (D2 <= 0.0f) return false;
      const float D = std::sqrt(D2);
      Out.Wi = ToLight * (1.0f / D);
      Out.Distance = D;
      // Rect lights emit only along their direction.
      const float CosL = -Dot(Out.Wi, N);
      if (CosL <= 0.0f) return false;
      // This is the window divided by the density below, which cancels the area and distance terms
      // the caller would otherwise have to apply.
      const float Scale = AttenuationWindow(D, Light.AttenuationRadius) * CosL * Light.Width * Light.Height / D2;
      if (Scale <= 0.0f) return false;
      Out.Li = Radiance * Scale;
      Out.Pdf = D2 / (CosL * Light.Width * Light.Height);
      return true;
    }
  }
  return false;
}

}  // namespace kelvo::renderer::pathtracer
