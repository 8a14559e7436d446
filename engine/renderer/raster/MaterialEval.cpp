/*
 * Multiplies material constants with texture samples and interpolated mesh values to get what the
 * lighting reads at one point. EvaluateSurface settles colours first, returns early for unlit
 * materials, then fixes the normal and occlusion before one of two reflectance models fills F0,
 * diffuse colour and roughness. EvaluateOpacity runs apart from it and looks only at alpha, so a
 * caller can test coverage without the full evaluation.
 */
#include "engine/renderer/raster/MaterialEval.h"

#include <algorithm>
#include <cmath>

namespace kelvo::renderer {

namespace {

FLinearColor Tex(const FTextureSet& Textures, const FTextureBinding& B, const FSurfaceInputs& In) {
  return SampleBinding(Textures.Find(B), B.Transform, In.UV, In.dUVdx, In.dUVdy);
}

FLinearColor Mul(const FLinearColor& A, const FLinearColor& B) { return {A.R * B.R, A.G * B.G, A.B * B.B, A.A * B.A}; }

FRenderMaterial MakeDefault() {
  FRenderMaterial M;
  M.BaseColor = {0.5f, 0.5f, 0.5f, 1.0f};
  M.Metallic = 0.0f;
  M.Roughness = 0.6f;
  return M;
}

}  // namespace

// The local static is built on the first call, and the language makes that safe across threads.
// The returned reference stays valid until the program ends.
const FRenderMaterial& DefaultRenderMaterial() {
  static const FRenderMaterial M = MakeDefault();
  return M;
}

float EvaluateOpacity(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfaceInputs& In) {
  float A = M.BaseColor.A * In.VertexColor.A;
  if (M.BaseColorMap) A *= Tex(Textures, M.BaseColorMap, In).A;
  return std::clamp(A, 0.0f, 1.0f);
}

FSurface EvaluateSurface(const FRenderMaterial& M, const FTextureSet& Textures, const FSurfaceInputs& In) {
  FSurface S;
  S.Position = In.Position;
  S.GeoNormal = In.GeoNormal;
  S.View = In.View;
  S.Normal = In.Normal;

  FLinearColor Base = Mul(M.BaseColor, In.VertexColor);
  if (M.BaseColorMap) Base = Mul(Base, Tex(Textures, M.BaseColorMap, In));
  FLinearColor Emissive = M.EmissiveColor;
  if (M.EmissiveMap) Emissive = Mul(Emissive, Tex(Textures, M.EmissiveMap, In));
  // Negative emission is cut to zero, but there is no upper limit, so emitters may be brighter
  // than 1.
  S.Emissive = {std::max(Emissive.R, 0.0f), std::max(Emissive.G, 0.0f), std::max(Emissive.B, 0.0f), 1.0f};

  // Unlit surfaces leave before any normal, occlusion or reflectance work, so those fields keep
  // the values they have at this point.
  if (M.ShadingModel == EShadingModel::Unlit) {
    S.bUnlit = true;
    S.UnlitColor = {Base.R, Base.G, Base.B, 1.0f};
    return S;
  }

  // Tangent-space normal map.
  const FVec3f T3{In.Tangent.X, In.Tangent.Y, In.Tangent.Z};
  // The length test tells a real tangent from the zero one that means unknown; without a tangent
  // the interpolated normal stays.
  if (M.NormalMap && Dot(T3, T3) > 0.25f) {
    const FLinearColor NC = Tex(Textures, M.NormalMap, In);
    const float NX = (NC.R * 2.0f - 1.0f) * M.NormalScale, NY = (NC.G * 2.0f - 1.0f) * M.NormalScale;
    const float NZ = std::max(NC.B * 2.0f - 1.0f, 0.0f);
    // Interpolated tangents need not be perpendicular to the normal, so the part along the normal
    // is removed before the bitangent is built.
    const FVec3f T = Normalize(T3 - In.Normal * Dot(In.Normal, T3));
    const FVec3f B = Cross(In.Normal, T) * (In.Tangent.W < 0.0f ? -1.0f : 1.0f);
    const FVec3f N = Normalize(T * NX + B * NY + In.Normal * NZ);
    if (Dot(N, N) > 0.5f) S.Normal = N;
  }
  // A perturbed normal facing away from the eye would shade black: bend it back.
  const float NoV = Dot(S.Normal, S.View);
  // View is a unit vector, so before normalising this lifts the dot product to exactly 0.01: a NoV
  // of -0.2 adds 0.21 of View.
  if (NoV < 0.01f) S.Normal = Normalize(S.Normal + S.View * (0.01f - NoV));

  if (M.OcclusionMap) {
    const float Ao = Tex(Textures, M.OcclusionMap, In).R;
    // Strength blends from no occlusion to the map's value: a texel of 0.4 at strength 0.5 gives
    // 0.7.
    S.Occlusion = 1.0f + (Ao - 1.0f) * std::clamp(M.OcclusionStrength, 0.0f, 1.0f);
  }
  S.SpecularScale = std::max(M.ReflectionFactor, 0.0f);

  if (M.ShadingModel == EShadingModel::SpecularGlossiness) {
    FLinearColor Spec = M.SpecularColor;
    float Gloss = M.Glossiness;
    if (M.SpecularMap) {
      const FLinearColor SM = Tex(Textures, M.SpecularMap, In);
      Spec = {Spec.R * SM.R, Spec.G * SM.G, Spec.B * SM.B, 1.0f};
      Gloss *= SM.A;
    }
    S.F0 = {std::clamp(Spec.R, 0.0f, 1.0f), std::clamp(Spec.G, 0.0f, 1.0f), std::clamp(Spec.B, 0.0f, 1.0f), 1.0f};
    const float MaxF0 = std::max({S.F0.R, S.F0.G, S.F0.B});
    // Diffuse gives up what the strongest specular channel reflects: with a largest F0 of 0.2 it
    // keeps 0.8 of the base colour.
    S.DiffuseColor = {Base.R * (1.0f - MaxF0), Base.G * (1.0f - MaxF0), Base.B * (1.0f - MaxF0), 1.0f};
    S.Roughness = std::clamp(1.0f - Gloss, 0.0f, 1.0f);
    return S;
  }

  float Metallic = M.Metallic, Roughness = M.Roughness;
  if (M.MetallicRoughnessMap) {
    const FLinearColor MR = Tex(Textures, M.MetallicRoughnessMap, In);
    Roughness *= MR.G;
    Metallic *= MR.B;
  }
  Metallic = std::clamp(Metallic, 0.0f, 1.0f);
  S.Roughness = std::clamp(Roughness, 0.0f, 1.0f);
  // Specular 0.5 gives a dielectric reflectance of 0.04. Metallic then blends F0 from this grey to
  // the base colour while diffuse fades to black.
  const float Dielectric = 0.08f * std::clamp(M.Specular, 0.0f, 1.0f);
  S.F0 = {Dielectric + (Base.R - Dielectric) * Metallic, Dielectric + (Base.G - Dielectric) * Metallic,
          Dielectric + (Base.B - Dielectric) * Metallic, 1.0f};
  S.DiffuseColor = {Base.R * (1.0f - Metallic), Base.G * (1.0f - Metallic), Base.B * (1.0f - Metallic), 1.0f};
  return S;
}

}  // namespace kelvo::renderer
