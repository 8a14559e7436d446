#include "engine/renderer/raster/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "engine/image/Texture.h"
#include "engine/renderer/tests/RasterTestScenes.h"

namespace kelvo::renderer {
namespace {

using namespace test;

FRenderedImage RenderOk(const FRenderScene& Scene, FRenderSettings Settings) {
  FRasterizer R;
  FRenderedImage Img;
  FString Error;
  EXPECT_TRUE(R.Render(Scene, Settings, Img, Error)) << Error;
  return Img;
}

FRenderSettings Size(int32 W, int32 H, int32 Samples = 1) {
  FRenderSettings S;
  S.Width = W;
  S.Height = H;
  S.SpatialSamples = Samples;
  S.Threads = 3;
  return S;
}

// Straight down, +Y to the right of the image and +X up it.
FRenderCamera LookingDownFrom(const FVec3f& Position) {
  FRenderCamera C;
  C.Position = Position;
  C.Forward = {0, 0, -1};
  C.Right = {0, 1, 0};
  C.Up = {1, 0, 0};
  C.HorizontalFovDegrees = 60.0f;
  return C;
}

// A white Lambertian (plus its small dielectric specular) in a uniform
// environment reflects exactly what arrives: every pixel of the sphere
// must come out at the environment's radiance, to within 3%.
TEST(Rasterizer, WhiteSphereUnderUniformEnvironmentMatchesItsRadiance) {
  for (const float L : {0.25f, 1.0f, 4.0f}) {
    FRenderScene Scene;
    Scene.Meshes.push_back(MakeSphere({0, 0, 0}, 50.0f));
    Scene.Meshes[0].MaterialIndex = 0;
    Scene.Materials.push_back(Diffuse({1, 1, 1, 1}, 1.0f));
    Scene.Environment = UniformEnvironment(L);
    Scene.Camera = FrontCamera(300.0f);
    const FRenderedImage Img = RenderOk(Scene, Size(96, 64));
    int32 Checked = 0;
    for (int32 Y = 0; Y < Img.Height; ++Y)
      for (int32 X = 0; X < Img.Width; ++X) {
        const FLinearColor& C = PixelAt(Img, X, Y);
        EXPECT_NEAR(C.R, L, 0.03f * L) << X << "," << Y;
        EXPECT_NEAR(C.G, L, 0.03f * L);
        EXPECT_NEAR(C.B, L, 0.03f * L);
        Checked += Img.Stencil[size_t(Y) * Img.Width + X] == 0;
      }
    EXPECT_GT(Checked, 0);
  }
}

TEST(Rasterizer, CoverageAndStencilMarkTheSubjectOnly) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeSphere({0, 0, 0}, 50.0f));
  Scene.Meshes[0].Stencil = 1;
  Scene.Meshes.push_back(MakeWall(400.0f, 2000.0f));  // backdrop, in no layer
  Scene.Environment = UniformEnvironment(1.0f);
  Scene.Camera = FrontCamera(300.0f);
  const FRenderedImage Img = RenderOk(Scene, Size(64, 64, 4));
  auto At = [&](int32 X, int32 Y) { return size_t(Y) * Img.Width + X; };
  EXPECT_FLOAT_EQ(Img.LayerCoverage[At(32, 32)], 1.0f);
  EXPECT_EQ(Img.Stencil[At(32, 32)], 1);
  EXPECT_FLOAT_EQ(Img.LayerCoverage[At(1, 1)], 0.0f);
  EXPECT_EQ(Img.Stencil[At(1, 1)], 0);
  // The silhouette is anti-aliased: some pixels are partly covered.
  bool bPartial = false;
  for (float C : Img.LayerCoverage) bPartial |= C > 0.0f && C < 1.0f;
  EXPECT_TRUE(bPartial);
}

TEST(Rasterizer, BackgroundIsTheEnvironmentOrTheBackgroundColour) {
  FRenderScene Scene;
  Scene.Camera = FrontCamera(300.0f);
  Scene.Environment = UniformEnvironment(0.75f);
  Scene.Environment.Intensity = 2.0f;
  EXPECT_NEAR(PixelAt(RenderOk(Scene, Size(8, 8)), 4, 4).G, 1.5f, 1e-4f);
  Scene.Environment.bVisibleToCamera = false;
  Scene.Environment.BackgroundColor = {0.1f, 0.2f, 0.3f, 1};
  const FLinearColor C = PixelAt(RenderOk(Scene, Size(8, 8)), 4, 4);
  EXPECT_FLOAT_EQ(C.R, 0.1f);
  EXPECT_FLOAT_EQ(C.B, 0.3f);
}

// Unlit checker texture, eight by eight squares per UV unit, tiled so that each pixel sees many squares.
UTexture2D* MakeChecker(int32 N, bool bSRGB) {
  UTexture2D* T = UTexture2D::CreateTransient(N, N);
  T->SRGB = bSRGB;
  std::vector<uint8>& B = T->PlatformData.Mips[0].BulkData;
  for (int32 Y = 0; Y < N; ++Y)
    for (int32 X = 0; X < N; ++X) {
      const uint8 V = ((X / 8 + Y / 8) % 2) ? 255 : 0;
      uint8* P = &B[(size_t(Y) * N + X) * 4];
      P[0] = P[1] = P[2] = V;
      P[3] = 255;
    }
  return T;
}

// An unlit 2 m wall 300 cm ahead showing the sRGB checker tiled Tiles times across.
FRenderScene CheckerWallScene(float Tiles) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeWall(0.0f, 100.0f, 0.0f, 0.0f, Tiles));
  Scene.Meshes[0].MaterialIndex = 0;
  FRenderMaterial M = Unlit({1, 1, 1, 1});
  M.BaseColorMap.Texture = MakeChecker(64, true);
  Scene.Materials.push_back(M);
  Scene.Camera = FrontCamera(300.0f, 36.0f);
  return Scene;
}

TEST(Rasterizer, CheckerAtADistanceAveragesToLinearGrey) {
  const FRenderScene Scene = CheckerWallScene(64.0f);  // 512 squares across 32 pixels
  const FRenderedImage Img = RenderOk(Scene, Size(64, 64));
  // Black and white average to 0.5 in linear light (sRGB 0 and 255 decode to 0 and 1);
  // averaging the encoded values first would give about 0.21.
  for (int32 Y = 24; Y < 40; ++Y)
    for (int32 X = 24; X < 40; ++X) EXPECT_NEAR(PixelAt(Img, X, Y).R, 0.5f, 0.06f) << X << "," << Y;
}

TEST(Rasterizer, CheckerUpCloseKeepsItsSquares) {
  const FRenderScene Scene = CheckerWallScene(1.0f);
  const FRenderedImage Img = RenderOk(Scene, Size(128, 128));
  float Lo = 1.0f, Hi = 0.0f;
  for (const FLinearColor& C : Img.Pixels) {
    Lo = std::min(Lo, C.R);
    Hi = std::max(Hi, C.R);
  }
  EXPECT_LT(Lo, 0.05f);
  EXPECT_GT(Hi, 0.95f);
}

TEST(Rasterizer, PointLightShadowDarkensTheFloorBehindAnOccluder) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeFloor(0.0f, 400.0f));
  Scene.Meshes.push_back(MakeFloor(100.0f, 50.0f));  // a tile hanging between light and floor
  Scene.Materials.push_back(Diffuse({0.8f, 0.8f, 0.8f, 1}));
  Scene.Meshes[0].MaterialIndex = Scene.Meshes[1].MaterialIndex = 0;
  FRenderLight Light;
  Light.Type = ERenderLightType::Point;
  Light.Position = {0, 0, 200};
  Light.Radiance = {40000, 40000, 40000, 1};
  Scene.Lights.push_back(Light);
  // Looking straight down from above the light's side.
  Scene.Camera = LookingDownFrom({0, 0, 600});
  const FRenderedImage Img = RenderOk(Scene, Size(96, 96));
  // The tile covers about 8 pixels either side of the centre; its shadow on the floor
  // reaches about 14 (100 cm). Pixel 59 sees floor 83 cm out, in the shadow; pixel 68
  // sees floor 144 cm out, lit.
  const FLinearColor Shadowed = PixelAt(Img, 59, 48);
  const FLinearColor Lit = PixelAt(Img, 68, 48);
  EXPECT_GT(Lit.R, 0.01f);
  EXPECT_LT(Shadowed.R, 0.2f * Lit.R);

  Scene.Lights[0].bCastShadows = false;
  const FRenderedImage Unshadowed = RenderOk(Scene, Size(96, 96));
  EXPECT_GT(PixelAt(Unshadowed, 59, 48).R, Lit.R);
}

TEST(Rasterizer, MaskedCutoffDropsSamplesBelowIt) {
  struct Case {
    float Opacity, Cutoff;
    bool bDrawn;
  } Cases[] = {{0.3f, 0.5f, false}, {0.7f, 0.5f, true}, {0.7f, 0.9f, false}, {1.0f, 0.0f, true}};
  for (const Case& C : Cases) {
    FRenderScene Scene;
    Scene.Meshes.push_back(MakeWall(0.0f, 100.0f));
    Scene.Meshes[0].MaterialIndex = 0;
    Scene.Meshes[0].Stencil = 3;
    FRenderMaterial M = Unlit({1, 0, 0, C.Opacity});
    M.BlendMode = EBlendMode::BLEND_Masked;
    M.AlphaCutoff = C.Cutoff;
    Scene.Materials.push_back(M);
    Scene.Camera = FrontCamera(300.0f);
    const FRenderedImage Img = RenderOk(Scene, Size(16, 16));
    EXPECT_EQ(Img.Stencil[8 * 16 + 8], C.bDrawn ? 3 : 0) << C.Opacity << " / " << C.Cutoff;
    EXPECT_FLOAT_EQ(PixelAt(Img, 8, 8).R, C.bDrawn ? 1.0f : 0.0f);
  }
}

TEST(Rasterizer, MaskedTextureCutsHoles) {
  // Left half of the mask is transparent.
  UTexture2D* Mask = UTexture2D::CreateTransient(4, 4);
  for (int32 I = 0; I < 16; ++I) {
    uint8* P = &Mask->PlatformData.Mips[0].BulkData[size_t(I) * 4];
    P[0] = P[1] = P[2] = 255;
    P[3] = (I % 4) < 2 ? 0 : 255;
  }
  Mask->AddressX = Mask->AddressY = TextureAddress::TA_Clamp;
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeWall(0.0f, 100.0f));
  Scene.Meshes[0].MaterialIndex = 0;
  FRenderMaterial M = Unlit({1, 1, 1, 1});
  M.BlendMode = EBlendMode::BLEND_Masked;
  M.BaseColorMap.Texture = Mask;
  Scene.Materials.push_back(M);
  Scene.Camera = FrontCamera(300.0f, 30.0f);
  const FRenderedImage Img = RenderOk(Scene, Size(32, 32));
  EXPECT_EQ(PixelAt(Img, 6, 16).R, 0.0f);   // left: a hole
  EXPECT_EQ(PixelAt(Img, 26, 16).R, 1.0f);  // right: drawn
}

TEST(Rasterizer, SameSettingsAndSeedGiveTheSameImage) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeSphere({0, 0, 0}, 50.0f, 12, 24));
  Scene.Meshes.push_back(MakeFloor(-50.0f, 300.0f));
  Scene.Materials.push_back(Diffuse({0.9f, 0.4f, 0.2f, 1}, 0.4f));
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Meshes[0].Stencil = 1;
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = Normalize({1, 1, -2});
  Sun.Radiance = {3, 3, 3, 1};
  Scene.Lights.push_back(Sun);
  Scene.Environment = UniformEnvironment(0.3f);
  Scene.Camera = FrontCamera(300.0f);
  FRenderSettings S = Size(48, 32, 4);
  S.Seed = 7;
  const FRenderedImage A = RenderOk(Scene, S);
  S.Threads = 1;
  const FRenderedImage B = RenderOk(Scene, S);
  EXPECT_EQ(A.Pixels, B.Pixels);
  EXPECT_EQ(A.LayerCoverage, B.LayerCoverage);
  EXPECT_EQ(A.Stencil, B.Stencil);
  S.Seed = 8;
  const FRenderedImage C = RenderOk(Scene, S);
  EXPECT_NE(A.Pixels, C.Pixels);
}

TEST(Rasterizer, SamplePositionsAreReproducibleAndSpread) {
  EXPECT_EQ(FRasterizer::SamplePosition(0, 1, 0, 0).X, 0.5f);
  EXPECT_EQ(FRasterizer::SamplePosition(0, 1, 0, 0).Y, 0.5f);
  float SumX = 0, SumY = 0;
  for (int32 I = 0; I < 64; ++I) {
    const FVec2f P = FRasterizer::SamplePosition(I, 64, 42, 0);
    const FVec2f Q = FRasterizer::SamplePosition(I, 64, 42, 0);
    EXPECT_EQ(P.X, Q.X);
    EXPECT_GE(P.X, 0.0f);
    EXPECT_LT(P.X, 1.0f);
    EXPECT_GE(P.Y, 0.0f);
    EXPECT_LT(P.Y, 1.0f);
    SumX += P.X;
    SumY += P.Y;
  }
  EXPECT_NEAR(SumX / 64, 0.5f, 0.03f);
  EXPECT_NEAR(SumY / 64, 0.5f, 0.03f);
  // The temporal index moves on along the same sequence.
  EXPECT_EQ(FRasterizer::SamplePosition(4, 4, 9, 0).X, FRasterizer::SamplePosition(0, 4, 9, 1).X);
}

TEST(Rasterizer, BackFacesAreCulledUnlessTwoSided) {
  for (const bool bTwoSided : {false, true}) {
    FRenderScene Scene;
    Scene.Meshes.push_back(MakeWall(0.0f, 100.0f));
    for (FVec3f& N : Scene.Meshes[0].Normals) N = {1, 0, 0};  // facing away from the camera
    Scene.Meshes[0].MaterialIndex = 0;
    FRenderMaterial M = Unlit({0, 1, 0, 1});
    M.bTwoSided = bTwoSided;
    Scene.Materials.push_back(M);
    Scene.Camera = FrontCamera(300.0f);
    EXPECT_EQ(PixelAt(RenderOk(Scene, Size(16, 16)), 8, 8).G, bTwoSided ? 1.0f : 0.0f);
  }
}

TEST(Rasterizer, TranslucentSurfacesBlendBackToFrontOverOpaque) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeWall(100.0f, 200.0f));  // opaque white at the back
  Scene.Meshes.push_back(MakeWall(0.0f, 100.0f));    // half-transparent red
  Scene.Meshes.push_back(MakeWall(-50.0f, 100.0f));  // half-transparent blue, nearest
  Scene.Materials.push_back(Unlit({1, 1, 1, 1}));
  FRenderMaterial Red = Unlit({1, 0, 0, 0.5f});
  Red.BlendMode = EBlendMode::BLEND_Translucent;
  FRenderMaterial Blue = Unlit({0, 0, 1, 0.5f});
  Blue.BlendMode = EBlendMode::BLEND_Translucent;
  Scene.Materials.push_back(Red);
  Scene.Materials.push_back(Blue);
  // Listed nearest first: the blend order must come from depth, not from the list.
  std::swap(Scene.Meshes[1], Scene.Meshes[2]);
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Meshes[1].MaterialIndex = 2;
  Scene.Meshes[2].MaterialIndex = 1;
  Scene.Camera = FrontCamera(300.0f);
  const FLinearColor C = PixelAt(RenderOk(Scene, Size(16, 16)), 8, 8);
  // white -> red at 50% = (1, .5, .5) -> blue at 50% = (.5, .25, .75)
  EXPECT_NEAR(C.R, 0.5f, 1e-4f);
  EXPECT_NEAR(C.G, 0.25f, 1e-4f);
  EXPECT_NEAR(C.B, 0.75f, 1e-4f);
}

TEST(Rasterizer, NearPlaneClipsGeometryBehindTheEye) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeFloor(-100.0f, 5000.0f));  // reaches far behind the camera
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Materials.push_back(Unlit({0.5f, 0.5f, 0.5f, 1}));
  Scene.Camera = FrontCamera(0.0f, 90.0f);
  const FRenderedImage Img = RenderOk(Scene, Size(32, 32));
  EXPECT_FLOAT_EQ(PixelAt(Img, 16, 31).R, 0.5f);  // floor below the horizon
  EXPECT_FLOAT_EQ(PixelAt(Img, 16, 0).R, 0.0f);   // nothing above
}

TEST(Rasterizer, OrthographicWidthFramesTheScene) {
  FRenderScene Scene;
  Scene.Meshes.push_back(MakeWall(0.0f, 50.0f));  // 100 cm wide
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Materials.push_back(Unlit({1, 1, 1, 1}));
  Scene.Camera = FrontCamera(300.0f);
  Scene.Camera.bOrthographic = true;
  Scene.Camera.OrthoWidth = 200.0f;  // the wall fills the middle half
  const FRenderedImage Img = RenderOk(Scene, Size(40, 20));
  EXPECT_EQ(PixelAt(Img, 9, 10).R, 0.0f);
  EXPECT_EQ(PixelAt(Img, 11, 10).R, 1.0f);
  EXPECT_EQ(PixelAt(Img, 28, 10).R, 1.0f);
  EXPECT_EQ(PixelAt(Img, 31, 10).R, 0.0f);
  EXPECT_EQ(PixelAt(Img, 20, 1).R, 1.0f);  // 50 cm of 100 cm of height: rows 5..15 are wall
}

TEST(Rasterizer, RefusesSizesItCannotDraw) {
  FRasterizer R;
  FRenderedImage Img;
  FString Error;
  for (const auto& [W, H] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{20000, 10}}) {
    Error.clear();
    EXPECT_FALSE(R.Render(FRenderScene(), Size(W, H), Img, Error));
    EXPECT_FALSE(Error.empty());
    EXPECT_TRUE(Img.Pixels.empty());
  }
}

TEST(Rasterizer, MeshesWithBadIndicesAndNoAttributesStillDraw) {
  FRenderScene Scene;
  Scene.Meshes.emplace_back();  // nothing at all, and it casts shadows
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = {1, 0, 0};
  Scene.Lights.push_back(Sun);
  FRenderMesh M = MakeWall(0.0f, 100.0f);
  M.Normals.clear();
  M.UV0.clear();
  M.Indices.insert(M.Indices.end(), {0, 1, 99});  // out of range: skipped
  M.MaterialIndex = 5;                            // no such material: the default one
  Scene.Meshes.push_back(M);
  Scene.Environment = UniformEnvironment(1.0f);
  Scene.Camera = FrontCamera(300.0f);
  const FRenderedImage Img = RenderOk(Scene, Size(16, 16));
  EXPECT_GT(PixelAt(Img, 8, 8).R, 0.2f);
  EXPECT_LT(PixelAt(Img, 8, 8).R, 0.8f);
}

// Vertices at infinity, not-a-number and a hundred kilometres away, a triangle
// grazing the eye, and an environment with infinite pixels: a clean image, no fault.
TEST(Rasterizer, NonFiniteAndFarAwayInputStaysClean) {
  constexpr float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::nanf("");
  FRenderScene Scene;
  FRenderMesh M;
  M.Positions = {{100, 0, 0},
                 {100, 10, 0},
                 {100, 0, NaN},
                 {100, 0, 0},
                 {Inf, 10, 0},
                 {100, 0, 10},
                 {1e7f, -1e7f, -1e7f},
                 {1e7f, 1e7f, -1e7f},
                 {1.5f, 0, 1e7f},
                 {1.0001f, -0.5f, -0.5f},
                 {1.0001f, 0.5f, -0.5f},
                 {1.0001f, 0, 0.5f}};
  for (uint32 I = 0; I < M.Positions.size(); ++I) M.Indices.push_back(I);
  Scene.Meshes.push_back(M);
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = {0, 0, -1};
  Scene.Lights.push_back(Sun);
  Scene.Environment = test::UniformEnvironment(1.0f);
  auto Px = std::make_shared<std::vector<FLinearColor>>(*Scene.Environment.Pixels);
  (*Px)[3] = {Inf, 0, 0, 1};
  Scene.Environment.Pixels = Px;
  Scene.Environment.bVisibleToCamera = false;
  Scene.Camera = test::FrontCamera(0.0f, 90.0f);
  // A mirror sphere in view reflects the whole environment, the infinite pixel included.
  Scene.Meshes.push_back(test::MakeSphere({300, 0, 0}, 50.0f, 16, 32));
  Scene.Meshes.back().MaterialIndex = 0;
  FRenderMaterial Mirror;
  Mirror.Metallic = 1.0f;
  Mirror.Roughness = 0.0f;
  Scene.Materials.push_back(Mirror);
  FRenderSettings S;
  S.Width = 40;
  S.Height = 30;
  S.SpatialSamples = 2;
  FRenderedImage Img;
  FString Error;
  ASSERT_TRUE(FRasterizer().Render(Scene, S, Img, Error)) << Error;
  for (const FLinearColor& C : Img.Pixels) ASSERT_TRUE(std::isfinite(C.R + C.G + C.B));
}

// One renderer keeps the shadow casters between frames; moving the occluder must still move its shadow.
TEST(Rasterizer, KeptShadowCastersFollowTheSceneFromFrameToFrame) {
  FRenderScene Scene;
  Scene.Meshes.push_back(test::MakeFloor(0.0f, 400.0f));
  Scene.Meshes.push_back(test::MakeFloor(100.0f, 50.0f, 0.0f, 60.0f));  // above the floor right of centre
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = Normalize({0, -1, -1});  // shadows fall 100 cm towards -y of a tile 100 cm up
  Sun.Radiance = {3, 3, 3, 1};
  Scene.Lights.push_back(Sun);
  Scene.Camera = LookingDownFrom({0, 0, 600});
  FRenderSettings S;
  S.Width = S.Height = 64;
  const FRasterizer R;
  FRenderedImage Img;
  FString Error;
  // Pixel 11 sees the floor at y = -220 past the tile's edge. The tile over y 10..110 shades
  // y -90..10 and leaves it lit; moved to y -170..-70 it shades y -270..-170, that pixel included.
  ASSERT_TRUE(R.Render(Scene, S, Img, Error));
  const float Before = test::PixelAt(Img, 11, 32).R;
  for (FVec3f& P : Scene.Meshes[1].Positions) P.Y -= 180.0f;
  ASSERT_TRUE(R.Render(Scene, S, Img, Error));
  const float After = test::PixelAt(Img, 11, 32).R;
  EXPECT_GT(Before, 0.1f);
  EXPECT_LT(After, 0.1f * Before);
}

// Enough triangles that the set-up splits the mesh into several work items.
TEST(Rasterizer, ThreadCountDoesNotChangeTheImage) {
  FRenderScene Scene;
  Scene.Meshes.push_back(test::MakeSphere({0, 0, 0}, 50.0f, 128, 256));
  Scene.Meshes.push_back(test::MakeWall(100.0f, 300.0f));
  FRenderMaterial Glass = test::Diffuse({0.2f, 0.5f, 0.9f, 0.5f}, 0.2f);
  Glass.BlendMode = EBlendMode::BLEND_Translucent;
  Scene.Materials.push_back(Glass);
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Meshes[0].Stencil = 1;
  FRenderLight Bulb;
  Bulb.Position = {-200, 100, 150};
  Bulb.Radiance = {50000, 50000, 50000, 1};
  Scene.Lights.push_back(Bulb);
  Scene.Camera = test::FrontCamera(300.0f);
  FRenderSettings S;
  S.Width = 40;
  S.Height = 40;
  S.SpatialSamples = 2;
  FRenderedImage A, B;
  FString Error;
  S.Threads = 1;
  ASSERT_TRUE(FRasterizer().Render(Scene, S, A, Error));
  S.Threads = 7;
  ASSERT_TRUE(FRasterizer().Render(Scene, S, B, Error));
  EXPECT_EQ(A.Pixels, B.Pixels);
  EXPECT_EQ(A.LayerCoverage, B.LayerCoverage);
  EXPECT_EQ(A.Stencil, B.Stencil);
}

// The pipeline draws a frame's spatial samples in one call where it can: that
// must give the image of one sample per call, the calls walking the same
// sequence (jitter, occlusion rays, the ground's contact-shadow rays).
TEST(Rasterizer, SamplesDrawnInOneCallMatchOneSamplePerCall) {
  FRenderScene Scene;
  Scene.Meshes.push_back(test::MakeSphere({0, 0, 0}, 50.0f, 24, 48));
  Scene.Meshes.push_back(test::MakeWall(80.0f, 300.0f));
  Scene.Meshes.push_back(test::MakeFloor(-50.0f, 300.0f));
  FRenderLight Bulb;
  Bulb.Position = {-200, 100, 150};
  Bulb.Radiance = {50000, 50000, 50000, 1};
  Scene.Lights.push_back(Bulb);
  Scene.Camera = test::FrontCamera(300.0f);
  constexpr int32 N = 4;
  auto Compare = [&](float Tolerance, float MeanTolerance) {
    FRenderSettings S = Size(32, 24, N);
    S.Seed = 7;
    S.TemporalSampleIndex = 1;  // the second temporal sample: samples N .. 2N - 1
    const FRenderedImage Together = RenderOk(Scene, S);
    std::vector<FLinearColor> Mean(Together.Pixels.size(), FLinearColor(0, 0, 0, 0));
    S.SpatialSamples = 1;
    for (int32 I = 0; I < N; ++I) {
      S.TemporalSampleIndex = N + I;
      const FRenderedImage One = RenderOk(Scene, S);
      ASSERT_EQ(One.Pixels.size(), Mean.size());
      for (size_t P = 0; P < Mean.size(); ++P) {
        Mean[P].R += One.Pixels[P].R / N;
        Mean[P].G += One.Pixels[P].G / N;
      }
    }
    double SumTogether = 0.0, SumMean = 0.0;
    for (size_t P = 0; P < Mean.size(); ++P) {
      ASSERT_NEAR(Together.Pixels[P].R, Mean[P].R, Tolerance * (1.0f + Mean[P].R)) << "pixel " << P;
      ASSERT_NEAR(Together.Pixels[P].G, Mean[P].G, Tolerance * (1.0f + Mean[P].G)) << "pixel " << P;
      SumTogether += Together.Pixels[P].R;
      SumMean += Mean[P].R;
    }
    EXPECT_NEAR(SumTogether, SumMean, MeanTolerance * SumMean);
  };
  // The light's shadow rays walk one sequence however the samples are split.
  Compare(1e-4f, 1e-4f);
  // Under an environment a call of one sample traces more occlusion rays per
  // sample and the filter smooths each call's: the same light on the whole,
  // pixels apart only by the occlusion rays' noise (a few rays a pixel here).
  Scene.Environment = test::UniformEnvironment(1.0f);
  Compare(0.25f, 0.02f);
}

// Progress comes once per 32x32 tile, from the worker threads, and ends at the whole image.
TEST(Rasterizer, ProgressCountsTheTilesUpToTheWholeImage) {
  FRenderScene Scene;
  Scene.Meshes.push_back(test::MakeSphere({0, 0, 0}, 50.0f, 12, 24));
  Scene.Camera = test::FrontCamera(300.0f);
  FRenderSettings S = Size(100, 40, 2);  // 4 x 2 tiles
  std::mutex Mutex;
  std::vector<float> Heard;
  S.Progress = [&](float Fraction) {
    std::lock_guard Lock(Mutex);
    Heard.push_back(Fraction);
  };
  RenderOk(Scene, S);
  ASSERT_EQ(Heard.size(), 8u);
  std::sort(Heard.begin(), Heard.end());
  for (size_t I = 0; I < Heard.size(); ++I) EXPECT_FLOAT_EQ(Heard[I], float(I + 1) / 8.0f);
}

// A floor with a black tile 100 cm above it over y -200..0 and a bulb of the given
// radius above the tile's edge, seen from above with the edge across the middle row.
FRenderScene ShadowEdgeScene(float SourceRadius) {
  FRenderScene Scene;
  Scene.Meshes.push_back(test::MakeFloor(0.0f, 400.0f));
  Scene.Meshes.push_back(test::MakeFloor(100.0f, 100.0f, 0.0f, -100.0f));
  Scene.Meshes[1].MaterialIndex = 0;
  Scene.Materials.push_back(test::Unlit({0, 0, 0, 1}));
  FRenderLight Bulb;
  Bulb.Position = {0, 0, 200};
  Bulb.Radiance = {40000, 40000, 40000, 1};
  Bulb.SourceRadius = SourceRadius;
  Scene.Lights.push_back(Bulb);
  Scene.Camera = LookingDownFrom({0, 100, 600});
  return Scene;
}

// The red channel of row Y.
std::vector<float> RedRow(const FRenderedImage& Img, int32 Y) {
  std::vector<float> Row;
  for (int32 X = 0; X < Img.Width; ++X) Row.push_back(test::PixelAt(Img, X, Y).R);
  return Row;
}

// Row Y's red channel averaged over temporal sample indices 0 .. Samples - 1 of one renderer,
// the way a caller accumulating one sample per call sees it; empty if a render fails.
std::vector<float> TemporalMeanRow(const FRenderScene& Scene, FRenderSettings S, int32 Samples, int32 Y) {
  const FRasterizer R;
  std::vector<float> Mean;
  FRenderedImage Img;
  FString Error;
  for (int32 T = 0; T < Samples; ++T) {
    S.TemporalSampleIndex = T;
    if (!R.Render(Scene, S, Img, Error)) {
      ADD_FAILURE() << Error;
      return {};
    }
    Mean.resize(size_t(Img.Width), 0.0f);
    for (int32 X = 0; X < Img.Width; ++X) Mean[X] += test::PixelAt(Img, X, Y).R / float(Samples);
  }
  return Mean;
}

// Across the edge of a shadow, a point light gives a step and a large sphere light a ramp:
// count the floor pixels of one row that are neither fully lit nor fully shadowed.
TEST(Rasterizer, SphereLightsCastSoftShadows) {
  auto RenderRow = [](float SourceRadius, bool bShadows) {
    FRenderScene Scene = ShadowEdgeScene(SourceRadius);
    Scene.Lights[0].bCastShadows = bShadows;
    FRenderSettings S;
    S.Width = S.Height = 64;
    S.SpatialSamples = 16;
    FRenderedImage Img;
    FString Error;
    EXPECT_TRUE(FRasterizer().Render(Scene, S, Img, Error)) << Error;
    return RedRow(Img, 32);
  };
  const std::vector<float> Reference = RenderRow(0.0f, false);
  auto Penumbra = [&](float SourceRadius) {
    const std::vector<float> Row = RenderRow(SourceRadius, true);
    int32 N = 0;
    for (size_t X = 0; X < Row.size(); ++X) {
      if (Reference[X] < 1e-3f) continue;  // the occluder itself
      const float Ratio = Row[X] / Reference[X];
      N += Ratio > 0.1f && Ratio < 0.9f;
    }
    return N;
  };
  const int32 Hard = Penumbra(0.0f);
  const int32 Soft = Penumbra(60.0f);
  EXPECT_LE(Hard, 2);
  EXPECT_GE(Soft, Hard + 4) << "hard " << Hard << ", soft " << Soft;
}

// A caller that accumulates one sample per call over the temporal index gets the same soft shadow.
TEST(Rasterizer, SoftShadowsAlsoConvergeOverTemporalSamples) {
  FRenderScene Scene = ShadowEdgeScene(60.0f);
  FRenderSettings S;
  S.Width = S.Height = 64;
  const std::vector<float> Sum = TemporalMeanRow(Scene, S, 16, 32);
  ASSERT_EQ(Sum.size(), 64u);
  Scene.Lights[0].SourceRadius = 0.0f;
  const std::vector<float> Hard = TemporalMeanRow(Scene, S, 1, 32);
  ASSERT_EQ(Hard.size(), 64u);
  // Somewhere along the row the averaged soft shadow sits well between the hard one's levels.
  float Lit = 0.0f;
  for (float V : Hard) Lit = std::max(Lit, V);
  int32 Between = 0;
  for (int32 X = 0; X < 64; ++X) Between += Sum[X] > 0.15f * Lit && Sum[X] < 0.5f * Lit && Hard[X] < 0.01f * Lit;
  EXPECT_GE(Between, 2);
}

// Accumulated over temporal samples, a wide aperture keeps the focus plane sharp and blurs what is nearer.
TEST(Rasterizer, ApertureBlursOutOfFocusEdgesOverTemporalSamples) {
  auto EdgeRamp = [](float WallX, float FStop) {
    FRenderScene Scene;
    Scene.Meshes.push_back(test::MakeWall(WallX, 1000.0f, 1000.0f));  // its left edge crosses the centre
    Scene.Meshes[0].MaterialIndex = 0;
    Scene.Materials.push_back(test::Unlit({1, 1, 1, 1}));
    Scene.Camera = test::FrontCamera(300.0f, 40.0f);
    Scene.Camera.FocalLengthMm = 50.0f;
    Scene.Camera.ApertureFStop = FStop;
    Scene.Camera.FocusDistance = 300.0f;  // the plane X = 0
    FRenderSettings S;
    S.Width = 64;
    S.Height = 8;
    const std::vector<float> Row = TemporalMeanRow(Scene, S, 24, 4);
    int32 Partial = 0;
    for (float V : Row) Partial += V > 0.05f && V < 0.95f;
    return Partial;
  };
  EXPECT_LE(EdgeRamp(0.0f, 0.7f), 1) << "in focus";
  EXPECT_LE(EdgeRamp(-250.0f, 0.0f), 1) << "a pinhole";
  // 50 cm from the eye, a lens 7 cm wide blurs by about 36 cm on the focus plane: 10 pixels.
  EXPECT_GE(EdgeRamp(-250.0f, 0.7f), 5) << "out of focus";
}

}  // namespace
}  // namespace kelvo::renderer
