/*
 * Flattens a material's named parameters into the plain struct the renderers read. It starts from
 * the struct's defaults, and a parameter the material lacks leaves its default in place, so the
 * names here must match those the materials define.
 */
#include "engine/renderer/MaterialResolve.h"

#include "engine/image/Texture.h"

namespace kelvo::renderer {

namespace {

void Scalar(const UMaterialInterface& M, const char* Name, float& Out) {
  // Needs no initial value, as it is read only when the lookup succeeds.
  float V;
  if (M.GetScalarParameterValue(FName(Name), V)) Out = V;
}

void Vector(const UMaterialInterface& M, const char* Name, FLinearColor& Out) {
  FLinearColor V;
  if (M.GetVectorParameterValue(FName(Name), V)) Out = V;
}

// A texture parameter with its "<Name>OffsetAndScale" (offset u, v, scale u, v)
// and "<Name>Rotation" (radians) companions.
FTextureBinding Texture(const UMaterialInterface& M, const FString& Name) {
  FTextureBinding B;
  UTexture* T = nullptr;
  // Returns an unbound texture when the parameter is missing or null; the check below does the
  // same for one that is not 2D or has no mips.
  if (!M.GetTextureParameterValue(FName(Name), T) || !T) return B;
  const UTexture2D* T2 = Cast<UTexture2D>(T);
  if (!T2 || T2->PlatformData.Mips.empty()) return B;
  B.Texture = T2;
  // Starts as no offset and unit scale. A value of (0.5, 0, 2, 2) sets Offset to (0.5, 0) and
  // Scale to (2, 2).
  FLinearColor OffsetAndScale{0, 0, 1, 1};
  if (M.GetVectorParameterValue(FName(Name + "OffsetAndScale"), OffsetAndScale)) {
    B.Transform.Offset = {OffsetAndScale.R, OffsetAndScale.G};
    B.Transform.Scale = {OffsetAndScale.B, OffsetAndScale.A};
  }
  float Rotation = 0.0f;
  if (M.GetScalarParameterValue(FName(Name + "Rotation"), Rotation)) B.Transform.Rotation = Rotation;
  return B;
}

}  // namespace

FRenderMaterial ResolveRenderMaterial(const UMaterialInterface& M) {
  FRenderMaterial R;
  R.BlendMode = M.GetBlendMode();
  R.bTwoSided = M.IsTwoSided();
  switch (M.GetShadingModel()) {
    case EMaterialShadingModel::MSM_Unlit:
      R.ShadingModel = EShadingModel::Unlit;
      break;
    case EMaterialShadingModel::MSM_SpecularGlossiness:
      R.ShadingModel = EShadingModel::SpecularGlossiness;
      break;
    case EMaterialShadingModel::MSM_DefaultLit:
    // Any shading model not named above is drawn as default lit.
    default:
      R.ShadingModel = EShadingModel::DefaultLit;
      break;
  }

  // Simple materials (the focus plane's) carry one "Color": the tint, its alpha the opacity.
  Vector(M, "Color", R.BaseColor);
  // Comes after "Color" so that it wins when a material defines both.
  Vector(M, "BaseColor", R.BaseColor);
  R.BaseColorMap = Texture(M, "BaseColorMap");
  Scalar(M, "MetallicFactor", R.Metallic);
  Scalar(M, "RoughnessFactor", R.Roughness);
  R.MetallicRoughnessMap = Texture(M, "MetallicRoughnessMap");
  Scalar(M, "Specular", R.Specular);
  Scalar(M, "ReflectionFactor", R.ReflectionFactor);

  // The specular-glossiness inputs are read whatever the shading model.
  Vector(M, "SpecularColor", R.SpecularColor);
  Scalar(M, "GlossinessFactor", R.Glossiness);
  R.SpecularMap = Texture(M, "SpecularMap");

  R.NormalMap = Texture(M, "NormalMap");
  Scalar(M, "NormalScale", R.NormalScale);
  R.OcclusionMap = Texture(M, "OcclusionMap");
  Scalar(M, "OcclusionStrength", R.OcclusionStrength);
  Vector(M, "EmissiveColor", R.EmissiveColor);
  R.EmissiveMap = Texture(M, "EmissiveMap");

  Scalar(M, "AlphaCutoff", R.AlphaCutoff);
  Scalar(M, "Refraction", R.Refraction);
  Vector(M, "HighlightColor", R.HighlightColor);
  return R;
}

}  // namespace kelvo::renderer
