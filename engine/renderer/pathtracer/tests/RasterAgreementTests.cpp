// The deferred and the path-traced pass draw the same still: they must agree
// on what the subject covers and, where nothing but direct and environment
// light is involved, on its colour.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/pathtracer/tests/PathTracerTestScenes.h"
#include "engine/renderer/raster/Rasterizer.h"

namespace kelvo::renderer {
namespace {

using namespace pathtracer::test;

struct FStillCase {
  const char* Name;
  float Roughness;
  float Metallic;
  bool bSun;
};

class RasterAndPathTracerAgree : public ::testing::TestWithParam<FStillCase> {};

// Tolerances: coverage within 0.02 on average and the same stencil on 98% of
// the pixels (only the silhouette may differ); the subject's mean colour
// within 5% (the rasteriser's prefiltered environment and split-sum
// specular are approximations of what the path tracer integrates).
TEST_P(RasterAndPathTracerAgree, OnCoverageAndMeanColour) {
  const FStillCase& Case = GetParam();
  FRenderScene Scene;
  FRenderMaterial Material = DiffuseMaterial(0.6f);
  Material.BaseColor = {0.7f, 0.5f, 0.3f, 1};
  Material.Specular = 0.5f;
  Material.Roughness = Case.Roughness;
  Material.Metallic = Case.Metallic;
  Scene.Materials.push_back(Material);
  FRenderMesh Sphere = MakeSphere({400, 0, 0}, 80.0f, 48, 96);
  Sphere.MaterialIndex = 0;
  Sphere.Stencil = 1;
  Scene.Meshes.push_back(std::move(Sphere));
  Scene.Environment = UniformEnvironment(0.8f);
  if (Case.bSun) {
    FRenderLight Sun;
    Sun.Type = ERenderLightType::Directional;
    Sun.Direction = Normalize({1.0f, 0.4f, -0.8f});
    Sun.Radiance = {2, 2, 2, 1};
    Scene.Lights.push_back(Sun);
  }
  Scene.Camera.HorizontalFovDegrees = 40.0f;

  FRenderSettings S;
  S.Width = 64;
  S.Height = 48;
  S.SpatialSamples = 8;
  S.SamplesPerPixel = 128;
  S.MaxBounces = 4;
  FRenderedImage Raster, Traced;
  FString Error;
  ASSERT_TRUE(FRasterizer().Render(Scene, S, Raster, Error)) << Error;
  ASSERT_TRUE(FPathTracer().Render(Scene, S, Traced, Error)) << Error;
  ASSERT_EQ(Raster.Pixels.size(), Traced.Pixels.size());

  double CoverageError = 0.0;
  size_t SameStencil = 0;
  for (size_t I = 0; I < Raster.Pixels.size(); ++I) {
    CoverageError += std::fabs(Raster.LayerCoverage[I] - Traced.LayerCoverage[I]);
    SameStencil += Raster.Stencil[I] == Traced.Stencil[I] ? 1 : 0;
  }
  EXPECT_LT(CoverageError / double(Raster.Pixels.size()), 0.02) << Case.Name;
  EXPECT_GE(double(SameStencil), 0.98 * double(Raster.Pixels.size())) << Case.Name;

  auto Inside = [&](size_t I) { return Raster.LayerCoverage[I] == 1.0f && Traced.LayerCoverage[I] == 1.0f; };
  int32 Count = 0;
  const FLinearColor R = MeanColour(Raster, Inside, &Count);
  const FLinearColor T = MeanColour(Traced, Inside);
  ASSERT_GT(Count, 300);
  EXPECT_NEAR(T.R, R.R, 0.05f * R.R) << Case.Name;
  EXPECT_NEAR(T.G, R.G, 0.05f * R.G) << Case.Name;
  EXPECT_NEAR(T.B, R.B, 0.05f * R.B) << Case.Name;
  // The background is the environment in both.
  EXPECT_NEAR(Traced.Pixels[0].R, Raster.Pixels[0].R, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Stills, RasterAndPathTracerAgree,
                         ::testing::Values(FStillCase{"rough plastic in the sky", 0.8f, 0.0f, false},
                                           FStillCase{"rough plastic in the sun", 0.8f, 0.0f, true},
                                           FStillCase{"glossy plastic in the sun", 0.4f, 0.0f, true},
                                           FStillCase{"brushed metal in the sun", 0.5f, 1.0f, true}));

}  // namespace
}  // namespace kelvo::renderer
