// Glossy reflections of the environment: the rasteriser's prefiltered
// environment against the path tracer's integral, for dielectrics and metals
// from glossy to rough, under an environment with a bright band (a studio's
// softboxes) whose reflection sharpens as the roughness falls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/raster/Rasterizer.h"
#include "engine/image/Texture.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/testing/TestMeshes.h"

namespace kelvo::renderer {
namespace {

// A dim room with a bright band of light from 20 to 40 degrees up, all round.
FRenderEnvironment BandedEnvironment() {
  return fixtures::ElevationEnvironment(
      256, 128, [](float Elevation) { return Elevation > 20.0f && Elevation < 40.0f ? 2.5f : 0.15f; });
}

// 8-bit display level of a linear value (sRGB).
float Level(float V) { return 255.0f * LinearToSRGB(V); }

struct FGlossCase {
  const char* Name;
  FLinearColor Colour;
  float Metallic, Roughness;
  float Levels;                // how far the means may lie apart
  bool bRoughnessMap = false;  // the roughness comes from a map (times Roughness)
};

// A roughness map of one value (its G channel, linear); metallic 0 in B.
UTexture2D* RoughnessMap(float Roughness) {
  constexpr int32 N = 4;
  UTexture2D* T = UTexture2D::CreateTransient(N, N);
  T->SRGB = false;
  std::vector<uint8>& Bytes = T->PlatformData.Mips[0].BulkData;
  for (size_t P = 0; P < size_t(N) * N; ++P) {
    uint8* Px = &Bytes[P * 4];
    Px[0] = Px[2] = 0;
    Px[1] = uint8(std::lround(Roughness * 255.0f));
    Px[3] = 255;
  }
  return T;
}

class GlossAgreement : public ::testing::TestWithParam<FGlossCase> {};

// The subject's mean colour, over all of it and over the rows where the
// band's reflection lies (its upper half), agree within a few display levels.
TEST_P(GlossAgreement, TheRasterStillMatchesThePathTracersReflections) {
  const FGlossCase& Case = GetParam();
  FRenderScene Scene;
  FRenderMaterial M = fixtures::SurfaceMaterial(Case.Colour, Case.Metallic, Case.bRoughnessMap ? 1.0f : Case.Roughness);
  if (Case.bRoughnessMap) M.MetallicRoughnessMap.Texture = RoughnessMap(Case.Roughness);
  Scene.Materials.push_back(M);
  FRenderMesh Ball = fixtures::MakeSphere({400, 0, 0}, 80.0f, 48, 96);
  Ball.MaterialIndex = 0;
  Ball.Stencil = 1;
  Scene.Meshes.push_back(std::move(Ball));
  Scene.Environment = BandedEnvironment();
  Scene.Camera.HorizontalFovDegrees = 40.0f;

  FRenderSettings S;
  S.Width = 64;
  S.Height = 48;
  S.SpatialSamples = 8;
  S.SamplesPerPixel = 256;
  S.MaxBounces = 2;
  FRenderedImage Raster, Traced;
  FString Error;
  ASSERT_TRUE(FRasterizer().Render(Scene, S, Raster, Error)) << Error;
  ASSERT_TRUE(FPathTracer().Render(Scene, S, Traced, Error)) << Error;

  // Means of the linear light, shown as display levels: the path tracer's
  // noise would bias a mean of levels.
  double Sum[2][2][3] = {}, Count[2] = {};
  for (int32 Y = 0; Y < S.Height; ++Y)
    for (int32 X = 0; X < S.Width; ++X) {
      const size_t I = size_t(Y) * S.Width + X;
      if (Raster.LayerCoverage[I] < 1.0f || Traced.LayerCoverage[I] < 1.0f) continue;
      const int32 Upper = Y < S.Height / 2 ? 1 : 0;
      for (int32 R = 0; R < 2; ++R) {
        const FLinearColor& C = (R == 0 ? Raster : Traced).Pixels[I];
        for (int32 Part = 0; Part <= Upper; ++Part) {
          Sum[R][Part][0] += C.R;
          Sum[R][Part][1] += C.G;
          Sum[R][Part][2] += C.B;
        }
      }
      Count[0] += 1;
      Count[1] += Upper;
    }
  ASSERT_GT(Count[1], 200);
  const char* Parts[2] = {"the whole subject", "its upper half, where the band reflects"};
  for (int32 Part = 0; Part < 2; ++Part)
    for (int32 C = 0; C < 3; ++C) {
      const float Ours = Level(float(Sum[0][Part][C] / Count[Part]));
      const float Theirs = Level(float(Sum[1][Part][C] / Count[Part]));
      EXPECT_NEAR(Ours, Theirs, Case.Levels) << Case.Name << ", " << Parts[Part] << ", channel " << C;
    }
}

// Rough metals keep a wider margin: the split-sum lookup (the lobe
// prefiltered as if seen along the normal) reflects a bright band at grazing
// angles a little darker than the full integral does.
INSTANTIATE_TEST_SUITE_P(
    Materials, GlossAgreement,
    ::testing::Values(FGlossCase{"glossy blue glaze", {0.1f, 0.2f, 0.7f, 1}, 0.0f, 0.3f, 4.0f},
                      FGlossCase{"the glaze's roughness from its map", {0.1f, 0.2f, 0.7f, 1}, 0.0f, 0.3f, 4.0f, true},
                      FGlossCase{"polished white plastic", {0.8f, 0.8f, 0.8f, 1}, 0.0f, 0.12f, 4.0f},
                      FGlossCase{"matte red plastic", {0.7f, 0.1f, 0.1f, 1}, 0.0f, 0.8f, 4.0f},
                      FGlossCase{"polished gold", {1.0f, 0.76f, 0.33f, 1}, 1.0f, 0.2f, 4.0f},
                      FGlossCase{"brushed brass", {0.9f, 0.7f, 0.35f, 1}, 1.0f, 0.45f, 5.0f},
                      FGlossCase{"rough steel", {0.6f, 0.6f, 0.6f, 1}, 1.0f, 0.8f, 6.0f}));

}  // namespace
}  // namespace kelvo::renderer
