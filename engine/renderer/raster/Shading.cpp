#include "engine/renderer/raster/Shading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/Environment.h"

namespace kelvo::renderer {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

FLinearColor Scale(const FLinearColor& C, float S) { return {C.R * S, C.G * S, C.B * S, C.A}; }

// True when something blocks the way to the light. The start is lifted one offset along the face
// normal and one along L, and the end stops about one short of the light, so neither touches its
// own geometry; with SceneScale 100 the offset is 0.022. A light nearer than two offsets leaves no
// length to trace and counts as unblocked.
bool ShadowRay(const FVec3f& P, const FVec3f& GeoN, const FVec3f& L, float Dist, const FLightingContext& Ctx) {
  if (!Ctx.Shadows || Ctx.Shadows->Empty()) return false;
  // Lift the origin off the surface on the light's side so it does not hit itself.
  const float Eps = 0.02f + 2e-5f * Ctx.SceneScale;
  const FVec3f Side = Dot(GeoN, L) >= 0.0f ? GeoN : -GeoN;
  const FVec3f O = P + Side * Eps + L * Eps;
  return Ctx.Shadows->Occluded(O, L, Dist - 2.0f * Eps, Ctx.ShadowFilter);
}

// Smooth window that takes a local light to zero at its attenuation radius.
float RadiusWindow(float Dist, float Radius) {
  // A radius of zero or less means no limit. Otherwise the window stays near 1 for much of the
  // range: at half the radius it is (1 - 0.0625) squared, about 0.88, and from the radius outwards
  // it is 0.
  if (Radius <= 0.0f) return 1.0f;
  const float R = Dist / Radius;
  const float R4 = R * R * R * R;
  const float W = std::clamp(1.0f - R4, 0.0f, 1.0f);
  return W * W;
}

// A rect light as a 3 x 3 grid of one-sided Lambertian patches, each with its
// own shadow ray: near-field falloff and soft shadow edges without noise.
FLinearColor RectIrradiance(const FRenderLight& Light, const FVec3f& P, const FVec3f& N, const FVec3f& GeoN,
                            const FLightingContext& Ctx, FVec2f LightSample) {
  constexpr int32 kGrid = 3;
  const FVec3f Dir = Normalize(Light.Direction);
  const FVec3f Up = Normalize(Light.Up - Dir * Dot(Light.Up, Dir));
  const FVec3f Right = Cross(Up, Dir);
  const float W = std::max(Light.Width, 0.0f), H = std::max(Light.Height, 0.0f);
  const float CellArea = W * H / float(kGrid * kGrid);
  float Sum = 0.0f;
  for (int32 I = 0; I < kGrid; ++I)
    for (int32 J = 0; J < kGrid; ++J) {
      const float U = (float(I) + LightSample.X) / kGrid - 0.5f, V = (float(J) + LightSample.Y) / kGrid - 0.5f;
      const FVec3f Q = Light.Position + Right * (U * W) + Up * (V * H);
      const FVec3f ToQ = Q - P;
      const float Dist = Length(ToQ);
      if (Dist < 1e-4f) continue;
      const FVec3f L = ToQ * (1.0f / Dist);
      const float CosL = Dot(-L, Dir), NoL = Dot(N, L);
      if (CosL <= 0.0f || NoL <= 0.0f) continue;
      const float Window = RadiusWindow(Dist, Light.AttenuationRadius);
      if (Window <= 0.0f) continue;
      if (Light.bCastShadows && ShadowRay(P, GeoN, L, Dist, Ctx)) continue;
      // A patch is never closer than its own size; keeps the sum finite on the light itself.
      const float D2 = std::max(Dist * Dist, CellArea);
      // Area times CosL over squared distance approximates the patch's solid angle, so
      // Light.Radiance acts as a radiance here, unlike a point light's, which is divided by
      // squared distance directly.
      Sum += Window * CellArea * CosL * NoL / D2;
    }
  return Scale(Light.Radiance, Sum);
}

}  // namespace

FVec2f SquareToDisk(FVec2f S) {
  const float A = 2.0f * S.X - 1.0f, B = 2.0f * S.Y - 1.0f;
  if (A == 0.0f && B == 0.0f) return {0, 0};
  float R, Phi;
  if (std::fabs(A) > std::fabs(B)) {
    // R keeps its sign, so one formula serves two opposite wedges: a negative R turns the point to
    // the other side. The input (1, 0.5) gives A = 1 and B = 0 and lands on (1, 0).
    R = A;
    Phi = (kPi / 4.0f) * (B / A);
  } else {
    R = B;
    Phi = kPi / 2.0f - (kPi / 4.0f) * (A / B);
  }
  return {R * std::cos(Phi), R * std::sin(Phi)};
}

// OutL can be left unwritten when the result is zero, so a caller must test the result before
// using it.
FLinearColor LightIrradiance(const FRenderLight& Light, const FVec3f& P, const FVec3f& N, const FVec3f& GeoN,
                             const FLightingContext& Ctx, FVec3f& OutL, FVec2f LightSample) {
  FLinearColor Zero{0, 0, 0, 1};
  float Dist = 1e30f;
  float Scalar = 1.0f;
  if (Light.Type == ERenderLightType::Directional) {
    OutL = Normalize(-Light.Direction);
  } else {
    const FVec3f ToLight = Light.Position - P;
    Dist = Length(ToLight);
    if (Dist < 1e-4f) return Zero;
    OutL = ToLight * (1.0f / Dist);
    const float Window = RadiusWindow(Dist, Light.AttenuationRadius);
    if (Window <= 0.0f) return Zero;
    // A sphere light is never closer than its radius; keeps the falloff finite.
    const float D2 = std::max(Dist * Dist, std::max(Light.SourceRadius * Light.SourceRadius, 1e-2f));
    Scalar = Window / D2;
    const FVec3f Dir = Normalize(Light.Direction);
    if (Light.Type == ERenderLightType::Spot) {
      const float CosA = Dot(-OutL, Dir);
      // Limiting the inner angle to the outer keeps the ramp from running backwards. With cosines
      // of 0.9 inner and 0.5 outer, a direction at 0.7 gives T = 0.5 and a factor of 0.25. When
      // both cones coincide the edge becomes a hard step instead of a division by zero.
      const float CosOuter = std::cos(Light.OuterConeAngle),
                  CosInner = std::cos(std::min(Light.InnerConeAngle, Light.OuterConeAngle));
      float T =
          CosInner - CosOuter > 1e-5f ? (CosA - CosOuter) / (CosInner - CosOuter) : (CosA >= CosOuter ? 1.0f : 0.0f);
      T = std::clamp(T, 0.0f, 1.0f);
      Scalar *= T * T;
    } else if (Light.Type == ERenderLightType::Rect) {
      // Returns before the NoL test below, because part of the rect can be above the surface's
      // horizon while its centre is beneath it.
      return RectIrradiance(Light, P, N, GeoN, Ctx, LightSample);
    }
  }
  const float NoL = Dot(N, OutL);
  if (NoL <= 0.0f || Scalar <= 0.0f) return Zero;
  if (Light.bCastShadows) {
    if (Light.Type != ERenderLightType::Directional && Light.SourceRadius > 0.0f) {
      // Aim at this sample's point of the sphere's disk as seen from P.
      const FVec3f Ref = std::fabs(OutL.Z) < 0.9f ? FVec3f{0, 0, 1} : FVec3f{1, 0, 0};
      const FVec3f B1 = Normalize(Cross(Ref, OutL)), B2 = Cross(OutL, B1);
      const FVec2f D = SquareToDisk(LightSample);
      // The jittered point decides visibility only; falloff and OutL stay those of the light's
      // centre.
      const FVec3f ToQ = Light.Position + (B1 * D.X + B2 * D.Y) * Light.SourceRadius - P;
      const float QDist = Length(ToQ);
      if (QDist > 1e-4f && ShadowRay(P, GeoN, ToQ * (1.0f / QDist), QDist, Ctx)) return Zero;
    } else if (ShadowRay(P, GeoN, OutL, Dist, Ctx)) {
      return Zero;
    }
  }
  return Scale(Light.Radiance, Scalar * NoL);
}

FLinearColor ShadeSurface(const FSurface& S, const FLightingContext& Ctx) {
  const FShadedParts P = ShadeSurfaceParts(S, Ctx);
  const float V = S.EnvironmentVisibility;
  return {P.Rest.R + P.Environment.R * V, P.Rest.G + P.Environment.G * V, P.Rest.B + P.Environment.B * V, 1.0f};
}

FShadedParts ShadeSurfaceParts(const FSurface& S, const FLightingContext& Ctx) {
  FShadedParts Parts;
  if (S.bUnlit) {
    Parts.Rest = {S.UnlitColor.R + S.Emissive.R, S.UnlitColor.G + S.Emissive.G, S.UnlitColor.B + S.Emissive.B, 1};
    return Parts;
  }
  const FVec3f N = S.Normal, V = S.View;
  const float NoV = std::clamp(Dot(N, V), 1e-4f, 1.0f);
  const float Rough = std::clamp(S.Roughness, 0.0f, 1.0f);
  // Highlights of lights need a minimum width, or a point light vanishes on a mirror.
  const float Alpha = std::max(Rough * Rough, 0.002f);
  const FEnvBRDF Env = EnvironmentBRDF(NoV, Rough);
  // Directional albedo of the specular lobe, with the energy single scattering
  // misses added back: the lobe scaled by 1 + F0 (1 / Ess - 1), for the
  // environment as for the lights and as the path tracer does, so rough
  // metals do not darken; the diffuse gets what the lobe leaves.
  const float Ess = Env.Scale + Env.Bias;
  const float F0c[3] = {S.F0.R, S.F0.G, S.F0.B};
  float SpecAlbedo[3], DirectBoost[3];
  for (int C = 0; C < 3; ++C) {
    DirectBoost[C] = 1.0f + F0c[C] * (1.0f / std::max(Ess, 1e-3f) - 1.0f);
    SpecAlbedo[C] = std::min((F0c[C] * Env.Scale + Env.Bias) * DirectBoost[C], 1.0f);
  }
  const float Kd[3] = {S.DiffuseColor.R * (1.0f - SpecAlbedo[0] * S.SpecularScale),
                       S.DiffuseColor.G * (1.0f - SpecAlbedo[1] * S.SpecularScale),
                       S.DiffuseColor.B * (1.0f - SpecAlbedo[2] * S.SpecularScale)};
  float Out[3] = {S.Emissive.R, S.Emissive.G, S.Emissive.B};

  const FRenderScene& Scene = *Ctx.Scene;
  if (Ctx.Environment) {
    const FRenderEnvironment& E = Scene.Environment;
    const FLinearColor Diff = Ctx.Environment->Diffuse(EnvironmentLocalDirection(E, N));
    const FVec3f R = ArrivingLookupDirection(Scene, S.Position, N * (2.0f * Dot(N, V)) - V);
    const FLinearColor Spec = Ctx.Environment->Specular(EnvironmentLocalDirection(E, R), Rough);
    const float K = E.Intensity * S.Occlusion;
    Parts.EnvironmentSpecular = {K * Spec.R * SpecAlbedo[0] * S.SpecularScale,
                                 K * Spec.G * SpecAlbedo[1] * S.SpecularScale,
                                 K * Spec.B * SpecAlbedo[2] * S.SpecularScale, 1.0f};
    Parts.Environment = {K * Kd[0] * Diff.R + Parts.EnvironmentSpecular.R,
                         K * Kd[1] * Diff.G + Parts.EnvironmentSpecular.G,
                         K * Kd[2] * Diff.B + Parts.EnvironmentSpecular.B, 1.0f};
  }

  for (const FRenderLight& Light : Scene.Lights) {
    FVec3f L;
    const FLinearColor E = LightIrradiance(Light, S.Position, N, S.GeoNormal, Ctx, L, S.LightSample);
    if (E.R <= 0.0f && E.G <= 0.0f && E.B <= 0.0f) continue;
    const FVec3f H = Normalize(L + V);
    const float NoL = std::clamp(Dot(N, L), 1e-4f, 1.0f);
    const float NoH = std::clamp(Dot(N, H), 0.0f, 1.0f);
    const float VoH = std::clamp(Dot(V, H), 0.0f, 1.0f);
    const float A2 = Alpha * Alpha;
    const float Dd = NoH * NoH * (A2 - 1.0f) + 1.0f;
    const float D = A2 / (kPi * Dd * Dd);
    // Height-correlated Smith visibility (G / (4 NoL NoV)).
    const float Vis = 0.5f / (NoL * std::sqrt(NoV * NoV * (1 - A2) + A2) + NoV * std::sqrt(NoL * NoL * (1 - A2) + A2));
    const float Fc = std::pow(1.0f - VoH, 5.0f);
    const float F[3] = {S.F0.R + (1 - S.F0.R) * Fc, S.F0.G + (1 - S.F0.G) * Fc, S.F0.B + (1 - S.F0.B) * Fc};
    const float Spec = D * Vis * S.SpecularScale;
    const float Ec[3] = {E.R, E.G, E.B};
    for (int C = 0; C < 3; ++C) Out[C] += Ec[C] * (Kd[C] / kPi + Spec * F[C] * DirectBoost[C]);
  }
  Parts.Rest = {Out[0], Out[1], Out[2], 1.0f};
  return Parts;
}

}  // namespace kelvo::renderer
