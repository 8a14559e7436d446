/*
 * Checks the rasterizer's lighting against values that can be worked out by hand. The first tests
 * call LightIrradiance directly for single lights. The others build a floor with LitFloor, change
 * its material, lights or environment, and read one pixel through Centre, which runs a full
 * render. Many of them compare two renders of nearly the same scene, so that only the effect under
 * test is left in the difference.
 */
#include "engine/renderer/raster/Shading.h"

#include <gtest/gtest.h>

#include <numbers>

#include "engine/renderer/Environment.h"
#include "engine/renderer/raster/Rasterizer.h"
#include "engine/renderer/tests/RasterTestScenes.h"

namespace kelvo::renderer {
namespace {

using namespace test;
constexpr float kPi = std::numbers::pi_v<float>;

// Irradiance at the origin on a surface facing +Z, without shadows.
TEST(LightIrradiance, MatchesTheInverseSquareAndConeLaws) {
  FRenderScene Scene;
  FLightingContext Ctx;
  Ctx.Scene = &Scene;
  FRenderLight Point;
  Point.Position = {0, 0, 200};
  Point.Radiance = {40000, 40000, 40000, 1};
  // The variants are copies, so each differs from its source only in what its case tests. Aside
  // keeps the cone of Spot and turns its axis; Reach keeps everything of Point but the radius.
  FRenderLight Spot = Point;
  Spot.Type = ERenderLightType::Spot;
  Spot.Direction = {0, 0, -1};
  Spot.InnerConeAngle = 0.2f;
  // The outer angle is in radians: 0.4 is about 23 degrees, so the 45 degrees of Aside lie well
  // outside.
  Spot.OuterConeAngle = 0.4f;
  FRenderLight Aside = Spot;
  Aside.Direction = Normalize({1, 0, -1});  // 45 degrees off: outside the cone
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = Normalize({1, 0, -1});
  Sun.Radiance = {2, 2, 2, 1};
  FRenderLight Rect;
  Rect.Type = ERenderLightType::Rect;
  Rect.Position = {0, 0, 2000};
  Rect.Direction = {0, 0, -1};
  Rect.Width = Rect.Height = 20.0f;
  Rect.Radiance = {100, 100, 100, 1};
  FRenderLight Reach = Point;
  Reach.AttenuationRadius = 150.0f;  // the light is 200 away

  struct Case {
    const char* Name;
    const FRenderLight* Light;
    float Expected;
  } Cases[] = {
      {"point", &Point, 40000.0f / (200.0f * 200.0f)},
      {"spot inside the inner cone", &Spot, 40000.0f / (200.0f * 200.0f)},
      {"spot outside the outer cone", &Aside, 0.0f},
      {"directional at 45 degrees", &Sun, 2.0f * std::cos(kPi / 4)},
      {"rect far away acts as a point of radiance times area", &Rect, 100.0f * 400.0f / (2000.0f * 2000.0f)},
      {"beyond the attenuation radius", &Reach, 0.0f},
  };
  for (const Case& C : Cases) {
    FVec3f L;
    const FLinearColor E = LightIrradiance(*C.Light, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, Ctx, L);
    // The tolerance is relative above 1 and fixed at 0.001 below it, so the cases that expect zero
    // still have some room.
    EXPECT_NEAR(E.R, C.Expected, 1e-3f * std::max(C.Expected, 1.0f)) << C.Name;
  }
}

TEST(LightIrradiance, NothingFromBehindTheSurface) {
  FRenderScene Scene;
  FLightingContext Ctx;
  Ctx.Scene = &Scene;
  FRenderLight Point;
  Point.Position = {0, 0, -100};
  FVec3f L;
  // The light is straight below a surface that faces up, where the cosine is -1. The result has to
  // be exactly zero, since a negative value would take light away.
  EXPECT_EQ(LightIrradiance(Point, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, Ctx, L).R, 0.0f);
}

FRenderScene LitFloor(const FRenderMaterial& M) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeFloor(0.0f, 500.0f));
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Materials.push_back(M);
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = {0, 0, -1};
  // A Lambertian surface reflects albedo over pi, so an irradiance of pi makes the diffuse result
  // equal the base colour.
  Sun.Radiance = {kPi, kPi, kPi, 1};
  Scene.Lights.push_back(Sun);
  Scene.Camera.Position = {-300, 0, 300};
  // From (-300, 0, 300) this direction passes through the origin, so the middle of the image looks
  // at the floor there at 45 degrees. The three axes are given separately and must stay
  // perpendicular if one is changed.
  Scene.Camera.Forward = Normalize({1, 0, -1});
  Scene.Camera.Right = {0, 1, 0};
  Scene.Camera.Up = Normalize({1, 0, 1});
  return Scene;
}

FLinearColor Centre(const FRenderScene& Scene) {
  FRenderSettings S;
  S.Width = S.Height = 16;
  FRenderedImage Img;
  FString Error;
  EXPECT_TRUE(FRasterizer().Render(Scene, S, Img, Error)) << Error;
  return PixelAt(Img, 8, 8);
}

// Irradiance pi on a white rough floor: a Lambertian would give 1; the small
// dielectric lobe takes a little from the diffuse and gives it back as highlight.
TEST(Shading, WhiteFloorUnderASunOfIrradiancePiIsAboutOne) {
  const FLinearColor C = Centre(LitFloor(Diffuse({1, 1, 1, 1}, 1.0f)));
  EXPECT_NEAR(C.R, 1.0f, 0.06f);
}

TEST(Shading, EmissiveAddsAndExposureScales) {
  FRenderMaterial M = Diffuse({0, 0, 0, 1});
  // Black diffuse and no specular leave only the emission, so the sun of LitFloor adds nothing to
  // the pixel.
  M.Specular = 0.0f;
  M.EmissiveColor = {0.5f, 0.25f, 0, 1};
  FRenderScene Scene = LitFloor(M);
  EXPECT_NEAR(Centre(Scene).R, 0.5f, 1e-3f);
  // One step of bias doubles the image: green goes from 0.25 to 0.5.
  Scene.Camera.ExposureBias = 1.0f;
  EXPECT_NEAR(Centre(Scene).G, 0.5f, 1e-3f);
}

TEST(Shading, MetalsReflectTheirBaseColourAndSpecGlossMatchesMetalRough) {
  // A rough gold-ish metal in a uniform environment reflects about its base colour.
  FRenderScene Scene = LitFloor(FRenderMaterial());
  // With the sun gone, the uniform environment is the only light, and what the pixel shows is the
  // metal's reflectance.
  Scene.Lights.clear();
  Scene.Environment = UniformEnvironment(1.0f);
  Scene.Materials[0].BaseColor = {1.0f, 0.8f, 0.3f, 1};
  Scene.Materials[0].Metallic = 1.0f;
  Scene.Materials[0].Roughness = 0.5f;
  const FLinearColor Metal = Centre(Scene);
  EXPECT_NEAR(Metal.R, 1.0f, 0.08f);
  EXPECT_NEAR(Metal.B, 0.3f, 0.08f);
  EXPECT_LT(Metal.B, Metal.G);

  // The same look written as specular-glossiness.
  FRenderMaterial SG;
  SG.ShadingModel = EShadingModel::SpecularGlossiness;
  SG.BaseColor = {0, 0, 0, 1};
  SG.SpecularColor = {1.0f, 0.8f, 0.3f, 1};
  // Glossiness is one minus roughness, so 0.5 matches the roughness above. The metal's base colour
  // moves to the specular colour, and the diffuse base is black because a metal has none.
  SG.Glossiness = 0.5f;
  Scene.Materials[0] = SG;
  const FLinearColor Gloss = Centre(Scene);
  EXPECT_NEAR(Gloss.R, Metal.R, 1e-3f);
  EXPECT_NEAR(Gloss.B, Metal.B, 1e-3f);
}

TEST(Shading, OcclusionDarkensOnlyTheEnvironmentLight) {
  UTexture2D* Ao = UTexture2D::CreateTransient(1, 1);
  Ao->SRGB = false;
  uint8* P = Ao->PlatformData.Mips[0].BulkData.data();
  // All three colour channels are zeroed, so the result does not depend on which one is read.
  P[0] = P[1] = P[2] = 0;  // fully occluded
  P[3] = 255;
  FRenderMaterial M = Diffuse({1, 1, 1, 1});
  M.OcclusionMap.Texture = Ao;
  M.OcclusionStrength = 0.5f;
  FRenderScene Scene = LitFloor(M);
  // The map is already attached for this first render, so the subtraction below removes the sun's
  // share and leaves the environment's alone.
  const float LitOnly = Centre(Scene).R;
  Scene.Environment = UniformEnvironment(1.0f);
  const float Both = Centre(Scene).R;
  // Half strength: the environment's contribution (about 1) is halved.
  EXPECT_NEAR(Both - LitOnly, 0.5f, 0.04f);
}

TEST(Shading, NormalMapTiltsTheShadingNormal) {
  auto Flat = [](uint8 R, uint8 G, uint8 B) {
    UTexture2D* T = UTexture2D::CreateTransient(1, 1);
    T->SRGB = false;
    uint8* P = T->PlatformData.Mips[0].BulkData.data();
    // The bytes are stored blue first, so the arguments are written in reverse order.
    P[0] = B;
    P[1] = G;
    P[2] = R;
    P[3] = 255;
    return T;
  };
  FRenderMaterial M = Diffuse({1, 1, 1, 1});
  const float Plain = Centre(LitFloor(M)).R;
  M.NormalMap.Texture = Flat(128, 128, 255);  // straight up: no change
  EXPECT_NEAR(Centre(LitFloor(M)).R, Plain, 0.02f);
  // A byte decodes as value/255 times 2 minus 1, so 218 gives about 0.71 on both the tangent and
  // the normal axis. Under a sun from straight above, the diffuse light falls to about cos 45, or
  // 0.71, and the bound of 0.85 leaves room for the highlight.
  M.NormalMap.Texture = Flat(218, 128, 218);  // tilted 45 degrees along the tangent
  EXPECT_LT(Centre(LitFloor(M)).R, 0.85f * Plain);
}

}  // namespace
}  // namespace kelvo::renderer

namespace kelvo::renderer {
namespace {

// A mirror floor seen at 45 degrees reflects the sky in the direction (1, 0, 1);
// the environment is red there and blue everywhere else, and turning it half
// a turn about +Z brings the blue round.
TEST(Shading, MirrorReflectsTheEnvironmentInTheRightDirection) {
  constexpr int32 W = 64, H = 32;
  auto Px = std::make_shared<std::vector<FLinearColor>>(size_t(W) * H);
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) {
      // Adding 0.5 samples the middle of each pixel. The mirrored direction has X and Z near 0.71,
      // far from the 0.3 limits, so the pixel read by Centre lands well inside the red patch
      // although it is not exactly on the view axis.
      const FVec3f D = EquirectToDirection((X + 0.5f) / W, (Y + 0.5f) / H);
      (*Px)[size_t(Y) * W + X] = D.X > 0.3f && D.Z > 0.3f ? FLinearColor(1, 0, 0) : FLinearColor(0, 0, 1);
    }
  FRenderMaterial Mirror;
  Mirror.BaseColor = {1, 1, 1, 1};
  Mirror.Metallic = 1.0f;
  Mirror.Roughness = 0.0f;
  FRenderScene Scene = LitFloor(Mirror);
  Scene.Lights.clear();
  // Width and height must describe the pixel vector, which is stored row by row.
  Scene.Environment.Width = W;
  Scene.Environment.Height = H;
  Scene.Environment.Pixels = Px;
  const FLinearColor Red = Centre(Scene);
  EXPECT_GT(Red.R, 0.8f);
  EXPECT_LT(Red.B, 0.2f);
  // After half a turn the same reflection looks up the direction (-1, 0, 1), which is blue.
  Scene.Environment.RotationDegrees = 180.0f;
  const FLinearColor Blue = Centre(Scene);
  EXPECT_LT(Blue.R, 0.2f);
  EXPECT_GT(Blue.B, 0.8f);
}

}  // namespace
}  // namespace kelvo::renderer
