// A subject on the backdrop's ground: a surface that faces down sees the
// ground, which shows the environment projected from the backdrop's
// projection point, not the environment's lower half at infinity. The raster
// still against the path tracer, which traces that ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/raster/Rasterizer.h"
#include "engine/renderer/testing/TestMeshes.h"

namespace kelvo::renderer {
namespace {

// A studio: a sky brightening upwards, bright walls below the horizon and a
// dark floor straight down, which is what the ground near the subject shows
// from a high projection point.
FRenderEnvironment Studio() {
  return fixtures::ElevationEnvironment(128, 64, [](float Elevation) {
    return Elevation > 0.0f     ? 0.4f + 1.6f * std::sin(Elevation * 3.14159265f / 180.0f)
           : Elevation > -75.0f ? 1.5f
                                : 0.08f;
  });
}

// 8-bit display level of a linear value.
float Level(float V) { return 255.0f * LinearToSRGB(V); }

struct FContactCase {
  const char* Name;
  FLinearColor Colour;
  float Metallic, Roughness;
  float Levels;  // how far the means may lie apart
};

class GroundContactAgreement : public ::testing::TestWithParam<FContactCase> {};

// The mean of the subject's lowest rows agrees within a few levels; the
// environment's bright lower band in place of the dark ground it sees shows
// as a much brighter band there.
TEST_P(GroundContactAgreement, TheLowerHalfIsLitByTheGroundItSees) {
  const FContactCase& Case = GetParam();
  FRenderScene Scene;
  Scene.Materials.push_back(fixtures::SurfaceMaterial(Case.Colour, Case.Metallic, Case.Roughness));
  FRenderMesh Ball = fixtures::MakeSphere({400, 0, 60}, 60.0f, 48, 96);
  Ball.MaterialIndex = 0;
  Ball.Stencil = 1;
  Scene.Meshes.push_back(std::move(Ball));
  Scene.Environment = Studio();
  Scene.Backdrop.Shape = EBackdropShape::Dome;
  Scene.Backdrop.Center = {400, 0, 0};
  Scene.Backdrop.Radius = 3000.0f;
  Scene.Backdrop.ProjectionHeight = 2000.0f;
  Scene.Camera.Position = {0, 0, 60};
  Scene.Camera.HorizontalFovDegrees = 30.0f;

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

  // The subject's rows, and of them the lowest fifth.
  int32 Top = S.Height, Bottom = -1;
  for (int32 Y = 0; Y < S.Height; ++Y)
    for (int32 X = 0; X < S.Width; ++X)
      if (Traced.LayerCoverage[size_t(Y) * S.Width + X] >= 1.0f) {
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
      }
  ASSERT_GT(Bottom - Top, 20);
  const int32 From = Bottom - (Bottom - Top) / 5;
  double Sum[2][3] = {}, Count = 0;
  for (int32 Y = From; Y <= Bottom; ++Y)
    for (int32 X = 0; X < S.Width; ++X) {
      const size_t I = size_t(Y) * S.Width + X;
      if (Raster.LayerCoverage[I] < 1.0f || Traced.LayerCoverage[I] < 1.0f) continue;
      for (int32 R = 0; R < 2; ++R) {
        const FLinearColor& C = (R == 0 ? Raster : Traced).Pixels[I];
        Sum[R][0] += C.R, Sum[R][1] += C.G, Sum[R][2] += C.B;
      }
      Count += 1;
    }
  ASSERT_GT(Count, 40);
  for (int32 C = 0; C < 3; ++C)
    EXPECT_NEAR(Level(float(Sum[0][C] / Count)), Level(float(Sum[1][C] / Count)), Case.Levels)
        << Case.Name << ", channel " << C;
}

// Without the ground's own light these come out 60 to 110 levels too bright.
// The glossier and the more coloured keep wider margins: their reflection of
// the narrow dark floor is prefiltered about its direction, which lets some
// of the bright walls in (about 8 levels for the red, 20 for the glaze).
INSTANTIATE_TEST_SUITE_P(Materials, GroundContactAgreement,
                         ::testing::Values(FContactCase{"matte white plastic", {0.8f, 0.8f, 0.8f, 1}, 0.0f, 0.8f, 5.0f},
                                           FContactCase{"matte red plastic", {0.7f, 0.1f, 0.1f, 1}, 0.0f, 0.9f, 16.0f},
                                           FContactCase{
                                               "glossy blue glaze", {0.1f, 0.2f, 0.7f, 1}, 0.0f, 0.3f, 24.0f}));

}  // namespace
}  // namespace kelvo::renderer
