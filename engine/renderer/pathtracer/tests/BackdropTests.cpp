// The HDRI backdrop's geometry, its ground's contact shadow and the
// environment's occlusion, in both renderers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/pathtracer/tests/PathTracerTestScenes.h"
#include "engine/renderer/raster/Rasterizer.h"

namespace kelvo::renderer {
namespace {

using namespace pathtracer::test;

// One size for the tests below, on which their expected numbers rest: dome and walls 1000 out,
// lookup point 100 above the ground.
FRenderBackdrop Backdrop(EBackdropShape Shape) {
  FRenderBackdrop B;
  B.Shape = Shape;
  B.Radius = 1000.0f;
  B.ProjectionHeight = 100.0f;
  return B;
}

TEST(Backdrop, RaysLeaveByTheGroundOrTheDomeOrTheWalls) {
  struct FCase {
    EBackdropShape Shape;
    FVec3f Origin, Direction;
    bool bHit, bGround;
    FVec3f Position;
  };
  const float S = 0.70710678f;
  const float R3 = 0.57735027f;
  // The Box values follow from coves of radius 250 centred 750 out and 250 up. A level ray at Z =
  // 100 runs 150 below that centre, so it meets the cove at 750 + sqrt(250 * 250 - 150 * 150) =
  // 950, where BoxSharp gives 1000. Along the diagonal the rounded corner ends at 750 + 250 /
  // sqrt(3) = 894.338. The dome is centred on the origin, so the ray from outside at Z = 10 leaves
  // at sqrt(1000 * 1000 - 10 * 10) = 999.95.
  const FCase Cases[] = {
      {EBackdropShape::Dome, {0, 0, 100}, {0, 0, -1}, true, true, {0, 0, 0}},
      {EBackdropShape::Dome, {0, 0, 100}, {0, 0, 1}, true, false, {0, 0, 1000}},
      {EBackdropShape::Dome, {0, 0, 100}, {S, 0, -S}, true, true, {100, 0, 0}},
      {EBackdropShape::Dome, {0, 0, 0.5f}, {1, 0, 0}, true, false, {1000, 0, 0.5f}},
      {EBackdropShape::Box, {0, 0, 100}, {1, 0, 0}, true, false, {950, 0, 100}},
      {EBackdropShape::BoxSharp, {0, 0, 100}, {1, 0, 0}, true, false, {1000, 0, 100}},
      {EBackdropShape::BoxSharp, {0, 0, 100}, {0, 0, 1}, true, false, {0, 0, 2000}},
      {EBackdropShape::Box, {0, 0, 100}, {S, 0, -S}, true, true, {100, 0, 0}},
      // Box rounds the cove between ground and wall and the corners (radius 250 here); BoxSharp does not.
      {EBackdropShape::Box, {0, 0, 100}, {0.99597444f, 0, -0.0896377f}, true, false, {854.875f, 0, 23.061f}},
      {EBackdropShape::BoxSharp, {0, 0, 100}, {0.99597444f, 0, -0.0896377f}, true, false, {1000, 0, 10}},
      {EBackdropShape::Box, {0, 0, 1000}, {R3, R3, R3}, true, false, {894.338f, 894.338f, 1894.338f}},
      {EBackdropShape::BoxSharp, {0, 0, 1000}, {R3, R3, R3}, true, false, {1000, 1000, 2000}},
      {EBackdropShape::Box, {0, 0, 100}, {0.6f, 0.0f, -0.8f}, true, true, {75, 0, 0}},
      // From outside: the far side of the volume, or nothing when the ray passes by.
      {EBackdropShape::Dome, {-3000, 0, 10}, {1, 0, 0}, true, false, {999.95f, 0, 10}},
      {EBackdropShape::Dome, {-3000, 0, 5000}, {1, 0, 0}, false, false, {}},
      {EBackdropShape::Box, {0, 0, -10}, {0, 0, -1}, false, false, {}},
      {EBackdropShape::None, {0, 0, 100}, {0, 0, -1}, false, false, {}},
  };
  for (const FCase& C : Cases) {
    FBackdropHit Hit;
    ASSERT_EQ(IntersectBackdrop(Backdrop(C.Shape), C.Origin, C.Direction, Hit), C.bHit)
        << int(C.Shape) << " from " << C.Origin.X << "," << C.Origin.Y << "," << C.Origin.Z;
    if (!C.bHit) continue;
    EXPECT_EQ(Hit.bGround, C.bGround);
    EXPECT_NEAR(Hit.Position.X, C.Position.X, 0.1f);
    EXPECT_NEAR(Hit.Position.Y, C.Position.Y, 0.1f);
    EXPECT_NEAR(Hit.Position.Z, C.Position.Z, 0.1f);
  }
  // Ordered comparisons with NaN are false, so a range test written the wrong way round could let
  // this radius through. The ray is the first case's, which hits when the radius is finite.
  FRenderBackdrop Broken = Backdrop(EBackdropShape::Dome);
  Broken.Radius = std::numeric_limits<float>::quiet_NaN();
  FBackdropHit Hit;
  EXPECT_FALSE(IntersectBackdrop(Broken, {0, 0, 100}, {0, 0, -1}, Hit));
}

TEST(Backdrop, TheGroundShowsTheEnvironmentsFloorSeenFromTheProjectionHeight) {
  const FRenderBackdrop B = Backdrop(EBackdropShape::Dome);
  const FVec3f Below = BackdropLookupDirection(B, {0, 0, 0});
  EXPECT_NEAR(Below.Z, -1.0f, 1e-6f);
  // From (0, 0, 100) to the ground point (100, 0, 0) the direction is (100, 0, -100), or 0.7071
  // and -0.7071 once normalised.
  const FVec3f Out = BackdropLookupDirection(B, {100, 0, 0});
  EXPECT_NEAR(Out.X, 0.70710678f, 1e-5f);
  EXPECT_NEAR(Out.Z, -0.70710678f, 1e-5f);
}

// A 400 cm orthographic view straight down on a white sphere of radius 50
// resting on the backdrop's ground at the origin; 10 cm per pixel.
FRenderScene SphereOnTheGround(bool bBackdrop) {
  FRenderScene Scene;
  Scene.Materials.push_back(DiffuseMaterial(0.8f));
  FRenderMesh Sphere = MakeSphere({0, 0, 50}, 50.0f, 24, 48);
  Sphere.MaterialIndex = 0;
  Sphere.Stencil = 1;
  Scene.Meshes.push_back(std::move(Sphere));
  Scene.Environment = UniformEnvironment(1.0f);
  if (bBackdrop) Scene.Backdrop = Backdrop(EBackdropShape::Dome);
  FRenderCamera& C = Scene.Camera;
  C.bOrthographic = true;
  C.OrthoWidth = 400.0f;
  C.Position = {0, 0, 900};
  C.Forward = {0, 0, -1};
  C.Right = {0, 1, 0};
  C.Up = {1, 0, 0};
  return Scene;
}

// The ground's radiance along the row through the sphere's centre, at Y cm.
float GroundAt(const FRenderedImage& Image, float YCm) {
  // Needs an image 40 pixels wide and YCm from -200 up to, but not including, 200. 65 gives 26.5
  // and so column 26, which spans 60 to 70; -75 gives column 12.
  const int32 X = int32(YCm / 10.0f + 20.0f);
  const FLinearColor& A = Image.Pixels[size_t(19) * 40 + size_t(X)];
  const FLinearColor& B = Image.Pixels[size_t(20) * 40 + size_t(X)];
  return (A.R + B.R) * 0.5f;
}

// Name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct FRendererCase {
  const char* Name;
  bool bPathTracer;
};

class BackdropInBothRenderers : public ::testing::TestWithParam<FRendererCase> {
 protected:
  // GroundAt and the fixed pixel indices in the tests rely on the 40 by 40 image; a view 400 cm
  // wide then gives 10 cm per pixel.
  FRenderedImage Render(const FRenderScene& Scene) const {
    FRenderSettings S;
    S.Width = 40;
    S.Height = 40;
    S.Seed = 3;
    S.SpatialSamples = 16;
    S.SamplesPerPixel = 64;
    S.MaxBounces = 2;
    FRenderedImage Image;
    FString Error;
    std::unique_ptr<IRenderer> Renderer;
    if (GetParam().bPathTracer)
      Renderer = std::make_unique<FPathTracer>();
    else
      Renderer = std::make_unique<FRasterizer>();
    // EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value;
    // after a failed render the caller gets whatever Image holds.
    EXPECT_TRUE(Renderer->Render(Scene, S, Image, Error)) << Error;
    return Image;
  }
};

TEST_P(BackdropInBothRenderers, TheGroundCatchesTheSpheresContactShadow) {
  const FRenderedImage Image = Render(SphereOnTheGround(true));
  ASSERT_EQ(Image.Pixels.size(), 1600u);
  // 65 is 15 cm beyond the sphere's outline, where the sphere hides much of the sky; 185 lies near
  // the image edge, where it hides little.
  const float Near = GroundAt(Image, 65.0f), Far = GroundAt(Image, 185.0f);
  EXPECT_LT(Near, 0.85f * Far) << "near " << Near << ", far " << Far;
  EXPECT_NEAR(Far, 1.0f, 0.05f) << "open ground shows the environment";
  EXPECT_EQ(Image.LayerCoverage[size_t(20) * 40 + 38], 0.0f) << "the ground is in no layer";

  // Without the backdrop the camera sees the environment itself.
  const FRenderedImage Plain = Render(SphereOnTheGround(false));
  EXPECT_NEAR(GroundAt(Plain, 65.0f), 1.0f, 1e-4f);
}

TEST_P(BackdropInBothRenderers, ALightsShadowFallsOnTheGround) {
  FRenderScene Scene = SphereOnTheGround(true);
  // Dimmed to 0.05 so that the sun dominates and the sky does not fill in its shadow.
  Scene.Environment = UniformEnvironment(0.05f);
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = Normalize(FVec3f{0, 1, -1});  // the shadow falls towards +Y
  Sun.Radiance = {3, 3, 3, 1};
  Scene.Lights.push_back(Sun);
  const FRenderedImage Image = Render(Scene);
  // At 45 degrees the sphere's centre, 50 up, projects to Y = 50 and the shadow reaches about 71
  // either way, from -21 to 121. So 75 is inside it, while -75 is in the sun and clear of the
  // sphere.
  EXPECT_LT(GroundAt(Image, 75.0f), 0.5f * GroundAt(Image, -75.0f));
}

// A translucent pane of little opacity in front of a red environment lets the red through.
TEST_P(BackdropInBothRenderers, AClearPaneLetsTheRedBackgroundThrough) {
  FRenderScene Scene;
  FRenderMaterial Pane = DiffuseMaterial(0.9f);
  Pane.BlendMode = EBlendMode::BLEND_Translucent;
  Pane.BaseColor.A = 0.15f;
  Scene.Materials.push_back(Pane);
  FRenderMesh Quad = MakeWall(300.0f, -200.0f, 200.0f, -200.0f, 200.0f);
  Quad.MaterialIndex = 0;
  Scene.Meshes.push_back(std::move(Quad));
  Scene.Environment = UniformEnvironment(1.0f);
  auto Red = std::make_shared<std::vector<FLinearColor>>(Scene.Environment.Pixels->size(), FLinearColor(1, 0, 0, 1));
  Scene.Environment.Pixels = Red;
  Scene.Camera.HorizontalFovDegrees = 30.0f;
  const FRenderedImage Image = Render(Scene);
  const FLinearColor& C = Image.Pixels[size_t(20) * 40 + 20];
  // An opacity of 0.15 lets 0.85 of the red through, so a bound of 0.7 leaves some margin.
  EXPECT_GT(C.R, 0.7f);
  EXPECT_LT(C.G, 0.35f * C.R) << "the pane is not opaque";
}

// The backdrop's own shadow in the alpha mask: only when the backdrop keeps it.
TEST_P(BackdropInBothRenderers, TheShadowReachesTheAlphaMaskOnlyWhenTheBackdropKeepsIt) {
  FRenderScene Scene = SphereOnTheGround(true);
  // The mask is left empty, not filled with zeros, while the flag is off.
  EXPECT_TRUE(Render(Scene).ShadowOpacity.empty());
  Scene.Backdrop.bShadowInAlphaMask = true;
  const FRenderedImage Image = Render(Scene);
  ASSERT_EQ(Image.ShadowOpacity.size(), Image.Pixels.size());
  const auto Opacity = [&Image](float YCm) {
    return Image.ShadowOpacity[size_t(20) * 40 + size_t(YCm / 10.0f + 20.0f)];
  };
  EXPECT_GT(Opacity(65.0f), 0.1f) << "near the sphere";
  EXPECT_LT(Opacity(185.0f), 0.05f) << "open ground";
  // Column 20 lies wholly on the sphere, which carries none of the ground's shadow, so the value
  // is exactly zero.
  EXPECT_EQ(Opacity(0.0f), 0.0f) << "the sphere itself";
}

// A mirror that sends the camera's ray straight down: with the backdrop it
// shows the ground (the environment seen from the projection height, 45
// degrees down here), without it the environment's nadir.
TEST_P(BackdropInBothRenderers, TheModelReflectsTheGround) {
  FRenderScene Scene;
  Scene.Materials.push_back(fixtures::SurfaceMaterial({1, 1, 1, 1}, 1.0f, 0.0f));
  // The plane through U and Y has its normal along (1, 0, 1), so the ray (1, 0, 0) turns into (0,
  // 0, -1) at C and would meet the ground at (100, 0, 0).
  const FVec3f C{100, 0, 100}, U{0.70710678f, 0, -0.70710678f}, Y{0, 1, 0};
  FRenderMesh Mirror = MakeQuad(C - U * 30.0f - Y * 30.0f, C - U * 30.0f + Y * 30.0f, C + U * 30.0f + Y * 30.0f,
                                C + U * 30.0f - Y * 30.0f);  // faces back and down
  Mirror.MaterialIndex = 0;
  // The mirror hangs right over the spot it reflects, so its own shadow would darken what is
  // measured.
  Mirror.bCastShadow = false;
  Scene.Meshes.push_back(std::move(Mirror));
  // Red near the nadir, blue about 45 degrees down, grey elsewhere.
  constexpr int32 W = 64, H = 64;
  auto Pixels = std::make_shared<std::vector<FLinearColor>>();
  for (int32 Row = 0; Row < H; ++Row) {
    const float Z = std::cos(3.14159265f * (float(Row) + 0.5f) / float(H));
    // The 45 degree lookup has Z = -0.707, in the middle of the blue band, and the nadir has Z =
    // -1, in the red one; the grey between them keeps a small error from swapping the two.
    const FLinearColor Band = Z < -0.95f                   ? FLinearColor(1, 0, 0, 1)
                              : (Z > -0.85f && Z < -0.55f) ? FLinearColor(0, 0, 1, 1)
                                                           : FLinearColor(0.2f, 0.2f, 0.2f, 1);
    for (int32 X = 0; X < W; ++X) Pixels->push_back(Band);
  }
  Scene.Environment.Width = W;
  Scene.Environment.Height = H;
  Scene.Environment.Pixels = Pixels;
  Scene.Camera.Position = {0, 0, 100};
  // Narrow, so the rays stay almost parallel and their reflections stay within one band.
  Scene.Camera.HorizontalFovDegrees = 8.0f;
  const auto Centre = [this](const FRenderScene& S) {
    const FRenderedImage Image = Render(S);
    return MeanColour(Image, [](size_t I) { return I % 40 >= 18 && I % 40 < 22 && I / 40 >= 18 && I / 40 < 22; });
  };
  const FLinearColor Far = Centre(Scene);
  EXPECT_GT(Far.R, 2.0f * Far.B) << "no backdrop: the nadir";
  Scene.Backdrop = Backdrop(EBackdropShape::Dome);
  const FLinearColor Ground = Centre(Scene);
  EXPECT_GT(Ground.B, 2.0f * Ground.R) << "the ground, seen from the projection height";
}

INSTANTIATE_TEST_SUITE_P(Renderers, BackdropInBothRenderers,
                         ::testing::Values(FRendererCase{"Rasteriser", false}, FRendererCase{"PathTracer", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// An HDR-only still of a floor meeting a wall: the floor darkens towards the
// corner, where the wall hides half of the environment.
TEST(RasterOcclusion, AConcaveCornerDarkensUnderTheEnvironmentAlone) {
  FRenderScene Scene;
  Scene.Materials.push_back(DiffuseMaterial(0.8f));
  FRenderMesh Floor = MakeFloor(0.0f, 200.0f);
  Floor.MaterialIndex = 0;
  // Vertical, so the camera looking straight down sees it edge on and the sampled rows show floor.
  FRenderMesh Wall = MakeQuad({150, -200, 0}, {150, -200, 300}, {150, 200, 300}, {150, 200, 0});  // faces -X
  Wall.MaterialIndex = 0;
  Scene.Meshes.push_back(std::move(Floor));
  Scene.Meshes.push_back(std::move(Wall));
  Scene.Environment = UniformEnvironment(1.0f);
  FRenderCamera& C = Scene.Camera;
  C.bOrthographic = true;
  C.OrthoWidth = 400.0f;
  C.Position = {0, 0, 900};
  C.Forward = {0, 0, -1};
  C.Right = {0, 1, 0};
  C.Up = {1, 0, 0};
  FRenderSettings S;
  S.Width = 40;
  S.Height = 40;
  S.SpatialSamples = 16;
  FRenderedImage Image;
  FString Error;
  ASSERT_TRUE(FRasterizer().Render(Scene, S, Image, Error)) << Error;
  // Rows run from X = +200 (top) down; X = 145 is row 5, X = -150 row 35.
  const auto Row = [&Image](int32 Y) {
    // Averages 20 columns, Y from -100 to 100, to smooth out noise and stay away from the wall's
    // ends at 200.
    float Sum = 0.0f;
    for (int32 X = 10; X < 30; ++X) Sum += Image.Pixels[size_t(Y) * 40 + size_t(X)].R;
    return Sum / 20.0f;
  };
  // At 5 cm from the wall nearly half of the sky is hidden, whereas row 35 is about 300 cm away
  // from it.
  const float Corner = Row(5), Open = Row(35);
  EXPECT_LT(Corner, 0.8f * Open) << "corner " << Corner << ", open floor " << Open;
  // An albedo of 0.8 under a sky of 1 gives about 0.8 in the open. This bound rejects an image
  // that is dark everywhere, which the ratio alone would accept.
  EXPECT_GT(Open, 0.6f);
}

}  // namespace
}  // namespace kelvo::renderer
