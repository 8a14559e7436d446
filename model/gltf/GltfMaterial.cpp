/*
 * Maps a glTF material to a parent row and to parameter values. MaterialRowId picks the parent
 * from the alpha mode, the sidedness and the specular-glossiness extension;
 * ApplyMaterialParameters then fills an instance created from that parent. Scalars and vectors are
 * written directly, while texture references go through the callback, so no image is loaded here.
 */
#include "model/gltf/GltfMaterial.h"

#include "engine/image/Material.h"

namespace kelvo::gltfimport {

using gltf::EAlphaMode;

namespace {

constexpr std::string_view SpecularGlossinessExtension = "KHR_materials_pbrSpecularGlossiness";

const char* AlphaModeName(EAlphaMode Mode) {
  switch (Mode) {
    case EAlphaMode::Mask:
      return "Mask";
    case EAlphaMode::Blend:
      return "Blend";
    // Shares the final return with values outside the enum, so an unknown mode reads as opaque.
    case EAlphaMode::Opaque:
      break;
  }
  return "Opaque";
}

FLinearColor Color(double R, double G, double B, double A) {
  return FLinearColor(float(R), float(G), float(B), float(A));
}

}  // namespace

bool UsesSpecularGlossiness(const gltf::FMaterial& Material) {
  for (const FString& Key : Material.ExtensionNames)
    if (str::EqualsIgnoreCase(Key, SpecularGlossinessExtension)) return true;
  return false;
}

// A double-sided mask material without the extension gives "glTF:Mask_TwoSided". Three modes and
// two independent suffixes make the twelve rows, and the order of the suffixes is part of the key.
FString MaterialRowId(const gltf::FMaterial& Material) {
  FString Id = FString("glTF:") + AlphaModeName(Material.AlphaMode);
  if (Material.bDoubleSided) Id += "_TwoSided";
  if (UsesSpecularGlossiness(Material)) Id += "_SpecGloss";
  return Id;
}

void ApplyMaterialParameters(UMaterialInstanceDynamic& Instance, const gltf::FMaterial& Material,
                             const FSetTextureParameter& SetTexture) {
  const bool bSpecGloss = UsesSpecularGlossiness(Material);
  const gltf::FPbrMetallicRoughness& Pbr = Material.PbrMetallicRoughness;
  // The cutoff has a meaning only in mask mode, so other materials keep the parent's value.
  if (Material.AlphaMode == EAlphaMode::Mask)
    Instance.SetScalarParameterValue("AlphaCutoff", float(Material.AlphaCutoff));
  // Two-sidedness comes with the parent row: "_TwoSided" parents are two-sided.
  SetTexture("NormalMap", Material.NormalTexture, false);
  Instance.SetScalarParameterValue("NormalScale", float(Material.NormalTexture.Scale));
  SetTexture("OcclusionMap", Material.OcclusionTexture, false);
  // For the occlusion texture, the Scale field carries the strength.
  Instance.SetScalarParameterValue("OcclusionStrength", float(Material.OcclusionTexture.Scale));
  const auto& Base = Pbr.BaseColorFactor;
  Instance.SetVectorParameterValue("BaseColor", Color(Base[0], Base[1], Base[2], Base[3]));
  // Colour maps are requested as sRGB; normal, occlusion and metallic-roughness maps hold plain
  // numbers and pass false.
  SetTexture("BaseColorMap", Pbr.BaseColorTexture, true);
  if (!bSpecGloss) {
    Instance.SetScalarParameterValue("RoughnessFactor", float(Pbr.RoughnessFactor));
    Instance.SetScalarParameterValue("MetallicFactor", float(Pbr.MetallicFactor));
    SetTexture("MetallicRoughnessMap", Pbr.MetallicRoughnessTexture, false);
  }
  SetTexture("EmissiveMap", Material.EmissiveTexture, true);
  const auto& Emissive = Material.EmissiveFactor;
  Instance.SetVectorParameterValue("EmissiveColor", Color(Emissive[0], Emissive[1], Emissive[2], 1));

  if (Material.SpecularGlossiness) {
    const gltf::FPbrSpecularGlossiness& SG = *Material.SpecularGlossiness;
    // Comes after the metallic-roughness values on purpose: a diffuse texture that loads replaces
    // the base colour map set above.
    SetTexture("BaseColorMap", SG.DiffuseTexture, true);
    SetTexture("SpecularMap", SG.SpecularGlossinessTexture, true);
    Instance.SetVectorParameterValue("SpecularColor",
                                     Color(SG.SpecularFactor[0], SG.SpecularFactor[1], SG.SpecularFactor[2], 1));
    Instance.SetScalarParameterValue("GlossinessFactor", float(SG.GlossinessFactor));
  }
  // Without a "reflectionFactor" there is no value to set.
  if (Material.ReflectionFactor)
    Instance.SetScalarParameterValue("ReflectionFactor", float(*Material.ReflectionFactor));
}

}  // namespace kelvo::gltfimport
