/*
 * Feeds the scene's structures into the digest field by field, with nested values such as texture
 * bindings going through their own overloads. The hash depends on order, and a field not listed
 * here cannot restart a picture when it changes.
 */
#include "render/viewport/ViewDigest.h"

#include "engine/image/Texture.h"

namespace kelvo::render {

void FViewDigest::Add(const kelvo::renderer::FTextureBinding& T) {
  // The texture counts by identity, so swapping it for another with equal pixels still changes the
  // digest.
  Add(T.Texture), Add(T.Transform.Offset.X), Add(T.Transform.Offset.Y), Add(T.Transform.Scale.X);
  Add(T.Transform.Scale.Y), Add(T.Transform.Rotation);
  // New pixels in the same texture are a change too.
  if (T.Texture) Add(T.Texture->GetResourceVersion());
}

void FViewDigest::Add(const kelvo::renderer::FRenderCamera& C) {
  Add(C.Position), Add(C.Forward), Add(C.Up), Add(C.HorizontalFovDegrees), Add(C.bOrthographic);
  Add(C.OrthoWidth), Add(C.FocalLengthMm), Add(C.ApertureFStop), Add(C.FocusDistance), Add(C.ExposureBias);
  Add(C.PostProcess.BloomIntensity), Add(C.PostProcess.ChromaticAberration), Add(C.PostProcess.LensFlareIntensity);
  Add(C.PostProcess.VignetteIntensity);
}

void FViewDigest::Add(const kelvo::renderer::FRenderMaterial& M) {
  // Each map brings in its transform and resource version too, so moving or repainting a texture
  // changes the material's digest.
  Add(M.BlendMode), Add(M.bTwoSided), Add(M.ShadingModel), Add(M.BaseColor), Add(M.BaseColorMap);
  Add(M.Metallic), Add(M.Roughness), Add(M.MetallicRoughnessMap), Add(M.Specular), Add(M.ReflectionFactor);
  Add(M.SpecularColor), Add(M.Glossiness), Add(M.SpecularMap), Add(M.NormalMap), Add(M.NormalScale);
  Add(M.OcclusionMap), Add(M.OcclusionStrength), Add(M.EmissiveColor), Add(M.EmissiveMap);
  Add(M.AlphaCutoff), Add(M.Refraction), Add(M.HighlightColor);
}

void FViewDigest::Add(const kelvo::renderer::FRenderEnvironment& E) {
  // The pixels count by address, which keeps the cost independent of the image's size.
  Add(E.Pixels.get()), Add(E.Width), Add(E.Height), Add(E.Intensity), Add(E.RotationDegrees);
  Add(E.bVisibleToCamera), Add(E.BackgroundColor);
}

void FViewDigest::Add(const kelvo::renderer::FRenderBackdrop& B) {
  Add(B.Shape), Add(B.Center), Add(B.Radius), Add(B.ProjectionHeight), Add(B.bShadowInAlphaMask);
}

}  // namespace kelvo::render
