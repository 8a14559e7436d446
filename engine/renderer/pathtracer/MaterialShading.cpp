#include "engine/renderer/pathtracer/MaterialShading.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/EnvironmentLighting.h"

namespace kelvo::renderer::pathtracer {
namespace {

// The path tracer reads the finest level: its many samples per pixel do the
// filtering the rasteriser gets from mips.
FLinearColor Read(const FTextureSet& Textures, const FTextureBinding& Binding, const FVec2f& UV) {
  if (!Binding) return {1, 1, 1, 1};
  return SampleBinding(Textures.Find(Binding), Binding.Transform, UV, {0, 0}, {0, 0});
}

bool IsRefractive(const FRenderMaterial& M) { return std::fabs(M.Refraction - 1.0f) > 1e-3f && M.Refraction > 0.0f; }

float Opacity(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P) {
  if (M.BlendMode == EBlendMode::BLEND_Opaque) return 1.0f;
  const float A = M.BaseColor.A * P.Color.A * (M.BaseColorMap ? Read(Textures, M.BaseColorMap, P.UV).A : 1.0f);
  if (M.BlendMode == EBlendMode::BLEND_Masked) return A >= M.AlphaCutoff ? 1.0f : 0.0f;
  return std::clamp(A, 0.0f, 1.0f);
}

FVec3f BentNormal(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P) {
  if (!M.NormalMap) return P.ShadingNormal;
  const FLinearColor C = Read(Textures, M.NormalMap, P.UV);
  const float X = (2.0f * C.R - 1.0f) * M.NormalScale;
  const float Y = (2.0f * C.G - 1.0f) * M.NormalScale;
  const float Z = std::max(2.0f * C.B - 1.0f, 1e-3f);
  const FVec3f& N = P.ShadingNormal;
  const FVec3f Bt = Cross(N, P.Tangent) * P.BitangentSign;
  const FVec3f Bent = Normalize(P.Tangent * X + Bt * Y + N * Z);
  return Length(Bent) > 0.0f ? Bent : N;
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
  if (M.ShadingModel == EShadingModel::Unlit) {
    S.bUnlit = true;
    S.Emission += Base;
    return S;
  }

  FSurfaceParams& L = S.Lobes;
  L.SpecularWeight = std::max(0.0f, M.ReflectionFactor);
  if (M.ShadingModel == EShadingModel::SpecularGlossiness) {
    const FLinearColor SpecTex = Read(Textures, M.SpecularMap, P.UV);
    L.SpecularF0 = FRgb{M.SpecularColor.R, M.SpecularColor.G, M.SpecularColor.B} * FRgb{SpecTex.R, SpecTex.G, SpecTex.B};
    L.DiffuseColor = Base * (1.0f - std::clamp(L.SpecularF0.Max(), 0.0f, 1.0f));
    L.Roughness = 1.0f - std::clamp(M.Glossiness * SpecTex.A, 0.0f, 1.0f);
  } else {
    const FLinearColor MR = Read(Textures, M.MetallicRoughnessMap, P.UV);
    const float Metallic = std::clamp(M.Metallic * (M.MetallicRoughnessMap ? MR.B : 1.0f), 0.0f, 1.0f);
    L.Roughness = std::clamp(M.Roughness * (M.MetallicRoughnessMap ? MR.G : 1.0f), 0.0f, 1.0f);
    const float F0 = 0.08f * std::clamp(M.Specular, 0.0f, 1.0f);
    L.DiffuseColor = Base * (1.0f - Metallic);
    L.SpecularF0 = Lerp(FRgb{F0, F0, F0}, Base, Metallic);
  }

  // The diffuse lobe gets what the specular lobe leaves (its directional
  // albedo from the split-sum table; the grazing part fades out with F0 as
  // in the lobe's Fresnel).
  if (L.SpecularWeight > 0.0f) {
    const float NoV = std::clamp(Dot(S.ShadingNormal, View) * (Dot(P.GeometricNormal, View) < 0.0f ? -1.0f : 1.0f),
                                 0.0f, 1.0f);
    const FEnvBRDF Env = EnvironmentBRDF(NoV, L.Roughness);
    const float Grazing = std::min(1.0f, 50.0f * L.SpecularF0.G);
    const FRgb SpecAlbedo = L.SpecularF0 * Env.Scale + FRgb{1.0f, 1.0f, 1.0f} * (Env.Bias * Grazing);
    const FRgb Keep = FRgb{1.0f, 1.0f, 1.0f} + SpecAlbedo * -L.SpecularWeight;
    L.DiffuseColor *= FRgb{std::max(Keep.R, 0.0f), std::max(Keep.G, 0.0f), std::max(Keep.B, 0.0f)};
  }

  if (S.bGlass) {
    S.Glass.bDielectric = true;
    S.Glass.Ior = M.Refraction;
    S.Glass.TransmissionTint = Base;
  }
  return S;
}

float ShadowTransmission(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfacePoint& P) {
  if (M.BlendMode == EBlendMode::BLEND_Opaque) return 0.0f;
  if (M.BlendMode == EBlendMode::BLEND_Translucent && IsRefractive(M)) return 0.0f;
  return 1.0f - Opacity(M, Textures, P);
}

}  // namespace kelvo::renderer::pathtracer
