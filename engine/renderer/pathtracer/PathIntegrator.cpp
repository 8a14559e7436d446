#include "engine/renderer/pathtracer/PathIntegrator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/pathtracer/LightSampler.h"
#include "engine/renderer/pathtracer/MaterialShading.h"

namespace kelvo::renderer::pathtracer {
namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();
// Alpha-cut and translucent layers a ray may cross before it gives up.
constexpr int32 MaxCrossings = 64;
// Scatter events after which paths may be ended by Russian roulette.
constexpr int32 RouletteStart = 3;
// Light that reaches the camera after more than one scatter is capped at
// this radiance per contribution (as Cycles does by default): rare caustic
// paths otherwise leave fireflies that take thousands of samples to settle.
constexpr float IndirectClamp = 10.0f;

// Glossy lobes met after a scatter of low density are made rougher, the more
// so the more diffuse the path was (as Cycles' "filter glossy" of 1 does):
// caustics through sharp reflections blur instead of sparkling.
FSurfaceParams BlurredForPath(FSurfaceParams Params, float MinRayPdf) {
  if (Params.bDielectric || !(MinRayPdf < 1.0f)) return Params;
  const float BlurAlpha = 0.5f * std::sqrt(1.0f - MinRayPdf);
  Params.Roughness = std::max(Params.Roughness, std::sqrt(BlurAlpha));
  return Params;
}

// What a surface reflects, for the denoiser's albedo guide.
FRgb GuideAlbedo(const FShadedSurface& Shaded, bool bGlassPart) {
  if (Shaded.bUnlit) return Shaded.Emission;
  if (bGlassPart || Shaded.Lobes.bDielectric) return FRgb{1.0f, 1.0f, 1.0f};
  const FSurfaceParams& P = Shaded.Lobes;
  const FRgb Sum = P.DiffuseColor + P.SpecularF0 * P.SpecularWeight;
  return {std::min(Sum.R, 1.0f), std::min(Sum.G, 1.0f), std::min(Sum.B, 1.0f)};
}

FRgb ClampIndirect(const FRgb& C) {
  const float M = C.Max();
  return M > IndirectClamp ? C * (IndirectClamp / M) : C;
}

}  // namespace

FVec3f OffsetRayOrigin(const FVec3f& P, const FVec3f& Ng, const FVec3f& Wi) {
  const float Scale = std::max({std::fabs(P.X), std::fabs(P.Y), std::fabs(P.Z)});
  const float Eps = 1e-4f + 2e-5f * Scale;
  return P + Ng * (Dot(Wi, Ng) >= 0.0f ? Eps : -Eps);
}

FPathIntegrator::FPathIntegrator(const FRenderScene& InScene, const FPathTracerScene& InTraced,
                                 const FTextureSet& InTextures, const FEnvironmentSampler& InEnvironment,
                                 int32 InMaxBounces)
    : Scene(InScene),
      Traced(InTraced),
      Textures(InTextures),
      Environment(InEnvironment),
      MaxBounces(InMaxBounces),
      // Even, so that every 2D sample of a vertex is a pair of the sampler.
      VertexDimensions(8u + 2u * uint32(InScene.Lights.size())) {}

float FPathIntegrator::Visibility(const FVec3f& P, const FVec3f& Ng, const FVec3f& Wi, float Distance) const {
  FVec3f Origin = OffsetRayOrigin(P, Ng, Wi);
  float Remaining = std::isfinite(Distance) ? Distance * (1.0f - 1e-4f) : Infinity;
  if (Traced.AllShadowsOpaque()) return Traced.Occluded(Origin, Wi, Remaining) ? 0.0f : 1.0f;

  float Transmission = 1.0f;
  for (int32 Crossing = 0; Crossing < MaxCrossings; ++Crossing) {
    FRayHit Hit;
    if (!Traced.Intersect(Origin, Wi, Remaining, Hit)) return Transmission;
    const FSurfacePoint S = Traced.Interpolate(Hit, Wi);
    if (Traced.Mesh(Hit.MeshIndex).bCastShadow) {
      Transmission *= ShadowTransmission(Traced.MaterialOf(Hit.MeshIndex), Textures, S);
      if (Transmission <= 0.0f) return 0.0f;
    }
    Origin = OffsetRayOrigin(S.Position, S.GeometricNormal, Wi);
    if (std::isfinite(Remaining)) Remaining -= Hit.T;
    if (Remaining <= 0.0f) return Transmission;
  }
  return 0.0f;
}

FRgb FPathIntegrator::DirectLight(const FSurfaceBsdf& Bsdf, const FVec3f& P, const FVec3f& Ng, const FVec3f& Wo,
                                  FPathSampler& Random, uint32 FirstDimension) const {
  FRgb L;
  // Environment pair at +2 of the first group, each light a pair after it.
  Random.SetDimension(FirstDimension + 6);
  const float EnvU0 = Random.NextFloat();
  const float EnvU1 = Random.NextFloat();
  for (const FRenderLight& Light : Scene.Lights) {
    const float U0 = Random.NextFloat();
    const float U1 = Random.NextFloat();
    FLightSample S;
    if (!SampleLight(Light, P, U0, U1, S)) continue;
    float BsdfPdf = 0.0f;
    const FRgb F = Bsdf.Eval(Wo, S.Wi, BsdfPdf);
    if (F.IsBlack()) continue;
    const float Vis = Light.bCastShadows ? Visibility(P, Ng, S.Wi, S.Distance) : 1.0f;
    // Area lights are also found by BSDF sampling: weigh the two strategies.
    const float W = S.Pdf > 0.0f ? PowerHeuristic(S.Pdf, BsdfPdf) : 1.0f;
    if (Vis > 0.0f) L += F * S.Li * (Vis * W);
  }

  if (Environment.CanSample()) {
    FEnvironmentSample S;
    if (Environment.Sample(EnvU0, EnvU1, S)) {
      float BsdfPdf = 0.0f;
      const FRgb F = Bsdf.Eval(Wo, S.Direction, BsdfPdf);
      // What a BSDF ray in this direction would find (the backdrop, when drawn).
      if (Scene.Backdrop.IsValid()) S.Radiance = Environment.Radiance(ArrivingLookupDirection(Scene, P, S.Direction));
      if (!F.IsBlack() && !S.Radiance.IsBlack()) {
        const float Vis = Visibility(P, Ng, S.Direction, Infinity);
        if (Vis > 0.0f) L += F * S.Radiance * (PowerHeuristic(S.Pdf, BsdfPdf) * Vis / S.Pdf);
      }
    }
  }
  return L;
}

float FPathIntegrator::GroundLightShare(const FVec3f& P, FPathSampler& Random, uint32 FirstDimension) const {
  // Four cosine-weighted environment rays take the vertex's first pairs, the
  // lights theirs after them, as in DirectLight.
  constexpr int32 Rays = 4;
  const FVec3f Up{0, 0, 1};
  FShadowCatcher Catcher;
  Random.SetDimension(FirstDimension);
  for (int32 K = 0; K < Rays; ++K) {
    const float U0 = Random.NextFloat();
    const float U1 = Random.NextFloat();
    const FVec3f D = CosineDirectionAboutUp(U0, U1);
    Catcher.Add(Environment.Radiance(D).Luminance() * (Pi / Rays), Visibility(P, Up, D, Infinity));
  }
  Random.SetDimension(FirstDimension + 8);
  for (const FRenderLight& Light : Scene.Lights) {
    const float U0 = Random.NextFloat();
    const float U1 = Random.NextFloat();
    FLightSample S;
    if (!SampleLight(Light, P, U0, U1, S) || S.Wi.Z <= 0.0f) continue;
    Catcher.Add(S.Li.Luminance() * S.Wi.Z, Light.bCastShadows ? Visibility(P, Up, S.Wi, S.Distance) : 1.0f);
  }
  return Catcher.Ratio();
}

FRgb FPathIntegrator::RectLightsAlong(const FVec3f& Origin, const FVec3f& Dir, float TFar, bool bPrevDelta,
                                      float PrevPdf) const {
  FRgb L;
  for (const FRenderLight& Light : Scene.Lights) {
    FRectHit Hit;
    if (!IntersectRectLight(Light, Origin, Dir, TFar, Hit)) continue;
    L += Hit.Radiance * (bPrevDelta ? 1.0f : PowerHeuristic(PrevPdf, Hit.Pdf));
  }
  return L;
}

FPathSample FPathIntegrator::Trace(const FCameraRay& Ray, FPathSampler& Random) const {
  FPathSample Result;
  FRgb L;
  FRgb Beta{1.0f, 1.0f, 1.0f};
  FVec3f Origin = Ray.Origin;
  FVec3f Dir = Ray.Direction;
  bool bCameraRay = true;
  bool bPrevDelta = true;
  float PrevPdf = 0.0f;
  int32 Bounces = 0;
  int32 Crossings = 0;
  float MinRayPdf = Infinity;
  uint32 Vertex = 0;

  for (;;) {
    // Layout of a vertex: coverage, BSDF (lobe, direction pair), roulette,
    // then the lights (see DirectLight).
    const uint32 FirstDimension = 4u + VertexDimensions * Vertex++;
    Random.SetDimension(FirstDimension);
    FRayHit Hit;
    const bool bHit = Traced.Intersect(Origin, Dir, Infinity, Hit);
    // Rect lights are not in the scene: the camera does not see them, but
    // reflections and refractions do.
    // Light met along the ray is direct light for the first surface only.
    const auto Add = [&L, &Bounces](const FRgb& C) { L += Bounces <= 1 ? C : ClampIndirect(C); };
    if (!bCameraRay) Add(Beta * RectLightsAlong(Origin, Dir, bHit ? Hit.T : Infinity, bPrevDelta, PrevPdf));
    if (!bHit) {
      const FRenderEnvironment& Env = Scene.Environment;
      FBackdropHit Backdrop;
      if (bCameraRay && Env.bVisibleToCamera && IntersectBackdrop(Scene.Backdrop, Origin, Dir, Backdrop)) {
        // The camera sees the environment projected onto the backdrop.
        FRgb Le = Environment.Radiance(BackdropLookupDirection(Scene.Backdrop, Backdrop.Position));
        Result.Albedo = Beta * Le;
        Result.Normal = Backdrop.bGround ? FVec3f{0, 0, 1} : -Dir;
        Result.Depth = std::sqrt(Dot(Backdrop.Position - Ray.Origin, Backdrop.Position - Ray.Origin));
        if (Backdrop.bGround) {
          const float Share = GroundLightShare(Backdrop.Position, Random, FirstDimension);
          Le *= Share;
          Result.Shadow = 1.0f - Share;
        }
        L += Beta * Le;
      } else if (bCameraRay) {
        const FRgb Le = Env.bVisibleToCamera ? Environment.Radiance(Dir) : ToRgb(Env.BackgroundColor);
        L += Beta * Le;
        Result.Albedo = Beta * Le;
      } else {
        const FRgb Le = Environment.Radiance(ArrivingLookupDirection(Scene, Origin, Dir));
        const float W = bPrevDelta ? 1.0f : PowerHeuristic(PrevPdf, Environment.Pdf(Dir));
        Add(Beta * Le * W);
      }
      break;
    }

    const FSurfacePoint S = Traced.Interpolate(Hit, Dir);
    const FRenderMaterial& Material = Traced.MaterialOf(Hit.MeshIndex);
    if (bCameraRay && S.bBackFacing && !Material.bTwoSided) {
      // The camera does not see the back of one-sided surfaces, as in the rasteriser.
      if (++Crossings > MaxCrossings) break;
      Origin = OffsetRayOrigin(S.Position, S.GeometricNormal, Dir);
      continue;
    }
    const FShadedSurface Shaded = ShadeSurface(Material, Textures, S, -Dir);
    bool bGlassPart = false;
    if (Shaded.Coverage < 1.0f && Random.NextFloat() >= Shaded.Coverage) {
      if (!Shaded.bGlass) {
        if (++Crossings > MaxCrossings) break;
        Origin = OffsetRayOrigin(S.Position, S.GeometricNormal, Dir);
        continue;
      }
      bGlassPart = true;
    }
    if (bCameraRay) {
      Result.bPrimaryHit = true;
      Result.Stencil = Traced.Mesh(Hit.MeshIndex).Stencil;
      Result.Albedo = GuideAlbedo(Shaded, bGlassPart);
      Result.Normal = Dot(Dir, S.GeometricNormal) > 0.0f && !bGlassPart ? -Shaded.ShadingNormal : Shaded.ShadingNormal;
      Result.Depth = std::sqrt(Dot(S.Position - Ray.Origin, S.Position - Ray.Origin));
    }
    Add(Beta * Shaded.Emission);
    if (Shaded.bUnlit || Bounces >= MaxBounces) break;

    const FVec3f Wo = -Dir;
    FVec3f Ng = S.GeometricNormal;
    FVec3f Ns = Shaded.ShadingNormal;
    if (!bGlassPart && Dot(Wo, Ng) < 0.0f) {
      // Opaque lobes face the viewer on either side of the surface.
      Ng = -Ng;
      Ns = -Ns;
    }
    const FSurfaceBsdf Bsdf(BlurredForPath(bGlassPart ? Shaded.Glass : Shaded.Lobes, MinRayPdf), FFrame::FromNormal(Ns),
                            Ng);
    if (Bsdf.HasSmoothLobes()) {
      const FRgb Direct = Beta * DirectLight(Bsdf, S.Position, Ng, Wo, Random, FirstDimension);
      L += Bounces == 0 ? Direct : ClampIndirect(Direct);
    }

    Random.SetDimension(FirstDimension + 1);
    const float U0 = Random.NextFloat();
    const float U1 = Random.NextFloat();
    const float U2 = Random.NextFloat();
    FBsdfSample Sample;
    if (!Bsdf.Sample(Wo, U0, U1, U2, Sample)) break;
    Beta *= Sample.Weight;
    bPrevDelta = Sample.bDelta;
    PrevPdf = Sample.Pdf;
    if (!Sample.bDelta) MinRayPdf = std::min(MinRayPdf, Sample.Pdf);
    bCameraRay = false;
    ++Bounces;
    if (Bounces >= RouletteStart) {
      const float Survive = std::min(0.95f, Beta.Max());
      Random.SetDimension(FirstDimension + 4);
      if (Survive <= 0.0f || Random.NextFloat() >= Survive) break;
      Beta *= 1.0f / Survive;
    }
    Origin = OffsetRayOrigin(S.Position, Ng, Sample.Wi);
    Dir = Sample.Wi;
  }
  Result.Radiance = L.IsFinite() ? L : FRgb{};
  return Result;
}

uint8 FPathIntegrator::NearestStencil(const FCameraRay& Ray) const {
  FVec3f Origin = Ray.Origin;
  for (int32 Crossing = 0; Crossing < MaxCrossings; ++Crossing) {
    FRayHit Hit;
    if (!Traced.Intersect(Origin, Ray.Direction, Infinity, Hit)) return 0;
    const FRenderMaterial& M = Traced.MaterialOf(Hit.MeshIndex);
    const FSurfacePoint S = Traced.Interpolate(Hit, Ray.Direction);
    const bool bCulled = S.bBackFacing && !M.bTwoSided;
    const bool bCutOut =
        M.BlendMode == EBlendMode::BLEND_Masked && ShadeSurface(M, Textures, S, -Ray.Direction).Coverage <= 0.0f;
    if (!bCulled && !bCutOut) return Traced.Mesh(Hit.MeshIndex).Stencil;
    Origin = OffsetRayOrigin(S.Position, S.GeometricNormal, Ray.Direction);
  }
  return 0;
}

}  // namespace kelvo::renderer::pathtracer
