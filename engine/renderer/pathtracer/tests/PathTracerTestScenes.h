#pragma once
// Small scenes the path tracer tests draw.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/testing/TestMeshes.h"

namespace kelvo::renderer::pathtracer::test {

using fixtures::MakeFloor;
using fixtures::MakeQuad;
using fixtures::MakeSphere;
// An upright rectangle in the plane X = X0 facing -X (towards a camera at the origin).
FRenderMesh MakeWall(float X0, float YMin, float YMax, float ZMin, float ZMax);
// A constant environment of the given radiance (a tiny equirect image).
FRenderEnvironment UniformEnvironment(float Radiance);
// A material that only reflects diffusely.
FRenderMaterial DiffuseMaterial(float Albedo);
// An unlit material showing the given radiance.
FRenderMaterial EmissiveMaterial(const FLinearColor& Radiance);
// Clear glass: translucent with no opacity and the given index of refraction.
FRenderMaterial GlassMaterial(float Ior);

// Mean colour of the pixels selected by Keep(pixel index).
template <typename TKeep>
FLinearColor MeanColour(const FRenderedImage& Image, TKeep&& Keep, int32* OutCount = nullptr) {
  double R = 0, G = 0, B = 0;
  int32 N = 0;
  for (size_t I = 0; I < Image.Pixels.size(); ++I) {
    if (!Keep(I)) continue;
    R += Image.Pixels[I].R;
    G += Image.Pixels[I].G;
    B += Image.Pixels[I].B;
    ++N;
  }
  if (OutCount) *OutCount = N;
  return N ? FLinearColor(float(R / N), float(G / N), float(B / N), 1.0f) : FLinearColor(0, 0, 0, 1);
}

}  // namespace kelvo::renderer::pathtracer::test
