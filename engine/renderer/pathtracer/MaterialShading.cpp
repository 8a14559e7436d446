/*
 * Resolves a material at a hit point into coverage, emission and BSDF parameters, and tells shadow
 * rays how much light passes. ShadeSurface works in a fixed order: coverage and normal, emission,
 * an early exit for unlit materials, the lobes of the material's workflow, the energy split that
 * rewrites those lobes, and finally glass. ShadowTransmission shares the opacity and refraction
 * tests, so shadow rays and paths agree on what is solid.
 */
#include "engine/renderer/pathtracer/MaterialShading.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/EnvironmentLighting.h"

namespace kelvo::renderer::pathtracer {
namespace {

// The path tracer reads the finest level: its many samples per pixel do the
// filtering the rasteriser gets from mips.
FLinearColor Read(const FTextureSet& Textures, const FTextureBinding& Binding, const FVec2f& UV) {
  // A missing texture reads as white, so callers can multiply by the result without a special
  // case.
  if (!Binding) return {1, 1, 1, 1};
  return SampleBinding(Textures.Find(Binding), Binding.Transform, UV, {0, 0}, {0, 0});
}

// An index within 0.001 of 1 counts as not bending light, so the surface is plain translucency.
// Zero and negative indices are treated the same way.
bool IsRefractive(const FRenderMaterial& M) { return std::fabs(M.Refraction - 1.0f) > 1e-3f && M.Refraction > 0.0f; }

float Opacity(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P) {
  if (M.BlendMode == EBlendMode::BLEND_Opaque) return 1.0f;
  const float A = M.BaseColor.A * P.Color.A * (M.BaseColorMap ? Read(Textures, M.BaseColorMap, P.UV).A : 1.0f);
  // The cutoff itself counts as solid: with 0.5, an alpha of 0.5 gives 1 and 0.49 gives 0.
  if (M.BlendMode == EBlendMode::BLEND_Masked) return A >= M.AlphaCutoff ? 1.0f : 0.0f;
  return std::clamp(A, 0.0f, 1.0f);
}

FVec3f BentNormal(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P) {
  if (!M.NormalMap) return P.ShadingNormal;
  const FLinearColor C = Read(Textures, M.NormalMap, P.UV);
  const float X = (2.0f * C.R - 1.0f) * M.NormalScale;
  const float Y = (2.0f * C.G - 1.0f) * M.NormalScale;
  // Z is kept positive so the bent normal stays on the shading normal's side, even for texels that
  // point inwards.
  const float Z = std::max(2.0f * C.B - 1.0f, 1e-3f);
  const FVec3f& N = P.ShadingNormal;
  // The sign restores the handedness of the tangent frame where texture coordinates are mirrored.
  const FVec3f Bt = Cross(N, P.Tangent) * P.BitangentSign;
  const FVec3f Bent = Normalize(P.Tangent * X + Bt * Y + N * Z);
  return Length(Bent) > 0.0f ? Bent : N;
}

// The rasteriser's energy bookkeeping: the diffuse lobe keeps what the
// specular one leaves (from the split-sum table) and the specular lobe gains
// the energy single scattering misses (Fdez-Aguera's multiple-scattering
// term, with the lobe's own albedo). The grazing part fades out with F0 as
// in the lobe's Fresnel.
void SplitEnergy(FSurfaceParams& L, float NoV) {
  NoV = std::clamp(NoV, 1e-4f, 1.0f);
  const FEnvBRDF Env = EnvironmentBRDF(NoV, L.Roughness);
  const float LobeAlbedo = GgxDirectionalAlbedo(NoV, L.Roughness);
  // Reaches 1 at a green F0 of 0.02 and falls to 0 with it, so a black specular colour gets no
  // grazing reflection.
  const float Grazing = std::min(1.0f, 50.0f * L.SpecularF0.G);
  const float Ess = Env.Scale + Env.Bias * Grazing;
  const float Ems = 1.0f - Ess;
  const float F0[3] = {L.SpecularF0.R, L.SpecularF0.G, L.SpecularF0.B};
  float Keep[3], Boost[3];
  for (int32 C = 0; C < 3; ++C) {
    const float FssEss = F0[C] * Env.Scale + Env.Bias * Grazing;
    // The cosine-weighted average of Schlick's Fresnel over the hemisphere: F0 = 0.04 gives about
    // 0.086.
    const float Favg = F0[C] + (1.0f - F0[C]) / 21.0f;
    const float Fms = FssEss * Favg / std::max(1.0f - Ems * Favg, 1e-4f);
    const float SpecAlbedo = std::min(FssEss + Fms * Ems, 1.0f);
    Keep[C] = std::max(1.0f - SpecAlbedo * L.SpecularWeight, 0.0f);
    // Makes up for the lobe's missing energy in proportion to F0. At a lobe albedo of 0.8, F0 = 1
    // gives 1.25 and F0 = 0.04 gives 1.01.
    Boost[C] = 1.0f + F0[C] * (1.0f / std::max(LobeAlbedo, 1e-3f) - 1.0f);
  }
  L.DiffuseColor *= FRgb{Keep[0], Keep[1], Keep[2]};
  L.SpecularBoost = {Boost[0], Boost[1], Boost[2]};
}

}  // namespace

FShadedSurface ShadeSurface(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P,
                            const FVec3f& View) {
  FShadedSurface S;
  S.Coverage = Opacity(M, Textures, P);
  S.bGlass = M.BlendMode == EBlendMode::BLEND_Translucent && IsRefractive(M);
  S.ShadingNormal = BentNormal(M, Textures, P);

  const FLinearColor Emissive = M.EmissiveColor;
  const FLinearColor EmissiveTex = Read(Textures, M.EmissiveMap, P.UV);
  S.Emission = FRgb{std::max(Emissive.R * EmissiveTex.R, 0.0f), std::max(Emissive.G * EmissiveTex.G, 0.0f),
                    std::max(Emissive.B * EmissiveTex.B, 0.0f)};
  const FLinearColor BaseTex = Read(Textures, M.BaseColorMap, P.UV);
  const FRgb Base = FRgb{M.BaseColor.R, M.BaseColor.G, M.BaseColor.B} * FRgb{BaseTex.R, BaseTex.G, BaseTex.B} *
                    FRgb{P.Color.R, P.Color.G, P.Color.B};
  // Unlit surfaces leave here with default lobes, which is harmless because Trace ends the path on
  // bUnlit after adding the emission.
  if (M.ShadingModel == EShadingModel::Unlit) {
    S.bUnlit = true;
    S.Emission += Base;
    return S;
  }

  FSurfaceParams& L = S.Lobes;
  L.SpecularWeight = std::max(0.0f, M.ReflectionFactor);
  if (M.ShadingModel == EShadingModel::SpecularGlossiness) {
    const FLinearColor SpecTex = Read(Textures, M.SpecularMap, P.UV);
    L.SpecularF0 =
        FRgb{M.SpecularColor.R, M.SpecularColor.G, M.SpecularColor.B} * FRgb{SpecTex.R, SpecTex.G, SpecTex.B};
    // The strongest specular channel dims all diffuse channels alike, which keeps the hue: a
    // specular colour of (0.2, 0.5, 0.3) halves the diffuse.
    L.DiffuseColor = Base * (1.0f - std::clamp(L.SpecularF0.Max(), 0.0f, 1.0f));
    L.Roughness = 1.0f - std::clamp(M.Glossiness * SpecTex.A, 0.0f, 1.0f);
  } else {
    const FLinearColor MR = Read(Textures, M.MetallicRoughnessMap, P.UV);
    // Blue holds metallic and green holds roughness, each multiplying its factor.
    const float Metallic = std::clamp(M.Metallic * (M.MetallicRoughnessMap ? MR.B : 1.0f), 0.0f, 1.0f);
    L.Roughness = std::clamp(M.Roughness * (M.MetallicRoughnessMap ? MR.G : 1.0f), 0.0f, 1.0f);
    // The default-style dielectric range: Specular = 0.5 gives an F0 of 0.04, and 1 gives 0.08.
    const float F0 = 0.08f * std::clamp(M.Specular, 0.0f, 1.0f);
    L.DiffuseColor = Base * (1.0f - Metallic);
    // A full metal takes its base colour as F0 and has no diffuse left.
    L.SpecularF0 = Lerp(FRgb{F0, F0, F0}, Base, Metallic);
  }

  // Must follow the lobe setup, as it scales the finished diffuse colour. Trace flips both normals
  // when the surface is seen from behind, and the sign gives the cosine for that flipped normal. A
  // weight of zero skips the split, leaving the diffuse whole.
  if (L.SpecularWeight > 0.0f)
    SplitEnergy(L, Dot(S.ShadingNormal, View) * (Dot(P.GeometricNormal, View) < 0.0f ? -1.0f : 1.0f));

  // Glass is filled in beside the ordinary lobes, and Trace chooses between them by coverage: at
  // 0.25, three quarters of the rays enter the glass.
  if (S.bGlass) {
    S.Glass.bDielectric = true;
    S.Glass.Ior = M.Refraction;
    S.Glass.TransmissionTint = Base;
  }
  return S;
}

// The opaque test comes first, so solid materials need no texture read. Plain translucency with an
// opacity of 0.3 lets 0.7 through.
float ShadowTransmission(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P) {
  if (M.BlendMode == EBlendMode::BLEND_Opaque) return 0.0f;
  if (M.BlendMode == EBlendMode::BLEND_Translucent && IsRefractive(M)) return 0.0f;
  return 1.0f - Opacity(M, Textures, P);
}

}  // namespace kelvo::renderer::pathtracer
