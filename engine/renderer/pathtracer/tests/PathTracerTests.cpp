/*
 * Renders small scenes whose radiance can be worked out by hand and compares the images with those
 * values, or compares two images bit by bit where sampling should not differ. Most tests build a
 * scene with a helper, take a fixed seed from Settings, render through RenderOrFail and then
 * average the pixels that a coverage mask selects. Coverage and stencil therefore serve both as
 * results under test and as the means of telling surface from background. Exact comparisons rest
 * on the fixed seed, and the others allow a tolerance for sampling noise. The last test alone
 * keeps one tracer over several renders, because it counts scene commits.
 */
#include "engine/renderer/pathtracer/PathTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "engine/image/Texture.h"
#include "engine/renderer/pathtracer/tests/PathTracerTestScenes.h"

namespace kelvo::renderer {
namespace {

using namespace pathtracer::test;

constexpr float Pi = std::numbers::pi_v<float>;

// The fixed seed makes each test repeatable, so a tolerance that holds once holds on the next run
// too. Images are square unless the caller changes Width or Height afterwards, and the adaptive
// threshold and thread count stay at their defaults.
FRenderSettings Settings(int32 Size, int32 Spp, int32 Bounces = 8) {
  FRenderSettings S;
  S.Width = Size;
  S.Height = Size;
  S.SamplesPerPixel = Spp;
  S.MaxBounces = Bounces;
  S.Seed = 42;
  return S;
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failed render the caller therefore goes on with whatever the image holds.
// Each call makes a new tracer, so no geometry is carried over from an earlier render.
FRenderedImage RenderOrFail(const FRenderScene& Scene, const FRenderSettings& S) {
  FRenderedImage Image;
  FString Error;
  EXPECT_TRUE(FPathTracer().Render(Scene, S, Image, Error)) << Error;
  return Image;
}

// A sphere of radius 100 in layer 1, 400 cm in front of the camera.
FRenderScene SphereScene(const FRenderMaterial& Material, float EnvRadiance) {
  FRenderScene Scene;
  Scene.Materials.push_back(Material);
  // The sphere's outline lies asin(100 / 400) = 14.5 degrees off the axis, inside the 20 degree
  // half view. It fills about 71% of the half width, so an image holds fully covered, partly
  // covered and empty pixels.
  FRenderMesh Sphere = MakeSphere({400, 0, 0}, 100.0f, 48, 96);
  Sphere.MaterialIndex = 0;
  // A stencil of 1 puts the sphere in the layer that LayerCoverage measures; the masks below
  // depend on it.
  Sphere.Stencil = 1;
  Scene.Meshes.push_back(std::move(Sphere));
  Scene.Environment = UniformEnvironment(EnvRadiance);
  Scene.Camera.HorizontalFovDegrees = 40.0f;
  return Scene;
}

// A 2 cm orthographic view straight down from 1 m above the origin.
FRenderCamera TopDownCamera() {
  FRenderCamera C;
  C.bOrthographic = true;
  // The narrow view keeps the light nearly constant over the image. Its corners are 1.4 cm off the
  // axis, where a point light 2 m up gives less than 0.01% less irradiance than at the centre,
  // well inside the tolerances used.
  C.OrthoWidth = 2.0f;
  C.Position = {0, 0, 100};
  C.Forward = {0, 0, -1};
  C.Right = {0, 1, 0};
  C.Up = {1, 0, 0};
  return C;
}

FLinearColor MeanOfAll(const FRenderedImage& Image) {
  return MeanColour(Image, [](size_t) { return true; });
}

// Selects pixels whose samples all met the layer, so the anti-aliased outline, where background
// mixes in, is left out of the mean. The lambda holds a reference: the image must outlive it. It
// can be applied to another image of the same size, which makes two means cover the same pixels.
auto FullyCovered(const FRenderedImage& Image) {
  return [&Image](size_t I) { return Image.LayerCoverage[I] == 1.0f; };
}
// Outline pixels belong neither here nor to FullyCovered, so the two masks do not add up to the
// whole image.
auto Uncovered(const FRenderedImage& Image) {
  return [&Image](size_t I) { return Image.LayerCoverage[I] == 0.0f; };
}

// One pair of inputs for the furnace test; the expected radiance is their product.
struct FFurnaceCase {
  float Albedo;
  float Radiance;
};

class PathTracerFurnace : public ::testing::TestWithParam<FFurnaceCase> {};

// A diffuse sphere of albedo a in a uniform environment of radiance L
// reflects exactly a * L everywhere. Tolerance: 2% of a * L at 64 spp.
TEST_P(PathTracerFurnace, DiffuseSphereReflectsAlbedoTimesRadiance) {
  const FFurnaceCase Case = GetParam();
  const FRenderScene Scene = SphereScene(DiffuseMaterial(Case.Albedo), Case.Radiance);
  const FRenderedImage Image = RenderOrFail(Scene, Settings(48, 64));
  int32 Count = 0;
  const FLinearColor Sphere = MeanColour(Image, FullyCovered(Image), &Count);
  // Guards against a mean over few or no pixels: MeanColour returns black for an empty selection.
  // At 48 pixels across, the sphere has a radius of about 17 pixels, or some 900 pixels.
  ASSERT_GT(Count, 200);
  // The sphere is convex, so light leaving it never meets it again, and one diffuse bounce carries
  // the whole answer. For albedo 0.8 and radiance 2 that is 1.6, give or take 0.032.
  const float Expected = Case.Albedo * Case.Radiance;
  EXPECT_NEAR(Sphere.R, Expected, 0.02f * Expected);
  EXPECT_NEAR(Sphere.G, Expected, 0.02f * Expected);
  const FLinearColor Background = MeanColour(Image, Uncovered(Image));
  // The background has no surface noise, hence a tolerance 200 times tighter than the sphere's.
  EXPECT_NEAR(Background.B, Case.Radiance, 1e-4f * Case.Radiance);
}

// The expected radiances are 0.5, 1.6 and 0.1, so a result that ignored either the albedo or the
// environment's scale would fail at least one case.
INSTANTIATE_TEST_SUITE_P(Albedos, PathTracerFurnace,
                         ::testing::Values(FFurnaceCase{0.5f, 1.0f}, FFurnaceCase{0.8f, 2.0f},
                                           FFurnaceCase{0.2f, 0.5f}));

// Asks twice because the answer must not change after the first call, and then renders to show
// that the answer holds in practice.
TEST(PathTracer, CanRunWhereItsDeviceOpensAndSaysSoEveryTime) {
  ASSERT_TRUE(FPathTracer::CanRun()) << "Embree is installed for these tests";
  EXPECT_TRUE(FPathTracer::CanRun());
  const FRenderedImage Image = RenderOrFail(SphereScene(DiffuseMaterial(0.5f), 1.0f), Settings(8, 1));
  EXPECT_EQ(Image.Width, 8);
}

TEST(PathTracer, WithoutBouncesOnlyTheBackgroundAndEmissionShow) {
  const FRenderScene Scene = SphereScene(DiffuseMaterial(0.5f), 1.0f);
  const FRenderedImage Image = RenderOrFail(Scene, Settings(24, 4, 0));
  // Light reflected from the environment needs a bounce, so the diffuse sphere is exactly black,
  // while camera rays that miss it still return the environment.
  EXPECT_EQ(MeanColour(Image, FullyCovered(Image)).R, 0.0f);
  EXPECT_NEAR(MeanColour(Image, Uncovered(Image)).R, 1.0f, 1e-5f);
}

TEST(PathTracer, AHiddenEnvironmentStillLightsTheScene) {
  FRenderScene Scene = SphereScene(DiffuseMaterial(0.5f), 1.0f);
  Scene.Environment.bVisibleToCamera = false;
  // The three channels differ from each other and from the environment's radiance of 1, so the
  // background can only match if it comes from this colour. The sphere must still reflect 0.5 * 1.
  Scene.Environment.BackgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
  const FRenderedImage Image = RenderOrFail(Scene, Settings(32, 32));
  const FLinearColor Background = MeanColour(Image, Uncovered(Image));
  EXPECT_FLOAT_EQ(Background.R, 0.1f);
  EXPECT_FLOAT_EQ(Background.B, 0.3f);
  EXPECT_NEAR(MeanColour(Image, FullyCovered(Image)).G, 0.5f, 0.01f);
}

TEST(PathTracer, TheSameSeedGivesTheSameImageOnAnyNumberOfThreads) {
  // Glass, a light with a radius and an open aperture are combined so that many random choices go
  // into a pixel. A choice that depended on the thread or on the order of work would show up as a
  // differing pixel.
  FRenderScene Scene = SphereScene(DiffuseMaterial(0.6f), 1.0f);
  Scene.Materials.push_back(GlassMaterial(1.5f));
  FRenderMesh Glass = MakeSphere({300, 60, 30}, 40.0f, 16, 32);
  Glass.MaterialIndex = 1;
  Scene.Meshes.push_back(std::move(Glass));
  FRenderLight Light;
  Light.Position = {200, -200, 300};
  Light.Radiance = {50000, 40000, 30000, 1};
  Light.SourceRadius = 20.0f;
  Scene.Lights.push_back(Light);
  Scene.Camera.ApertureFStop = 2.0f;
  Scene.Camera.FocusDistance = 300.0f;

  FRenderSettings S = Settings(40, 3);
  S.Threads = 1;
  const FRenderedImage One = RenderOrFail(Scene, S);
  // The thread count of 0 stands for the engine's pool. It comes last, so the renders with another
  // seed and another temporal index below use the pool as well.
  for (const int32 Threads : {3, 0}) {
    S.Threads = Threads;
    const FRenderedImage Many = RenderOrFail(Scene, S);
    ASSERT_EQ(Many.Pixels.size(), One.Pixels.size());
    for (size_t I = 0; I < One.Pixels.size(); ++I) {
      ASSERT_EQ(Many.Pixels[I], One.Pixels[I]) << "pixel " << I << " on " << Threads << " threads";
      ASSERT_EQ(Many.LayerCoverage[I], One.LayerCoverage[I]);
      ASSERT_EQ(Many.Stencil[I], One.Stencil[I]);
    }
  }
  // Another seed, or the next temporal sample, draws other noise. Only the
  // surfaces are noisy; the uniform background is the same under any seed.
  auto CountDifferent = [&One](const FRenderedImage& Other) {
    // Only pixels fully covered in the first image are counted, and the result is the pair of
    // their number and of those that changed.
    size_t Surface = 0, Different = 0;
    for (size_t I = 0; I < One.Pixels.size(); ++I) {
      if (One.LayerCoverage[I] < 1.0f) continue;
      ++Surface;
      Different += Other.Pixels[I] == One.Pixels[I] ? 0 : 1;
    }
    return std::pair{Surface, Different};
  };
  FRenderSettings Seeded = S;
  Seeded.Seed = 43;
  const auto [Surface, BySeed] = CountDifferent(RenderOrFail(Scene, Seeded));
  // Asks for more than nine in ten rather than all, since two different sample sets may still
  // average to the same value in a pixel.
  EXPECT_GT(BySeed, Surface * 9 / 10);
  FRenderSettings Later = S;
  Later.TemporalSampleIndex = 1;
  EXPECT_GT(CountDifferent(RenderOrFail(Scene, Later)).second, Surface * 9 / 10);
}

// The weak environment and the large light source give the surface both soft shading and grain,
// which the adaptive and denoising tests need.
FRenderScene LitSphereScene() {
  FRenderScene Scene = SphereScene(DiffuseMaterial(0.6f), 0.3f);
  FRenderLight Light;
  Light.Position = {200, -200, 300};
  Light.Radiance = {50000, 40000, 30000, 1};
  Light.SourceRadius = 40.0f;
  Scene.Lights.push_back(Light);
  return Scene;
}

// Compares colour and coverage bit by bit. A failed ASSERT leaves only this helper, and the
// calling test goes on. With bSurfaceOnly, the coverage of B decides which pixels are compared, so
// the reference image belongs in B.
void ExpectSameImage(const FRenderedImage& A, const FRenderedImage& B, const char* What, bool bSurfaceOnly = false) {
  ASSERT_EQ(A.Pixels.size(), B.Pixels.size()) << What;
  for (size_t I = 0; I < A.Pixels.size(); ++I) {
    if (bSurfaceOnly && B.LayerCoverage[I] < 1.0f) continue;
    ASSERT_EQ(A.Pixels[I], B.Pixels[I]) << What << ", pixel " << I;
    ASSERT_EQ(A.LayerCoverage[I], B.LayerCoverage[I]) << What << ", pixel " << I;
  }
}

// A pixel takes the minimum when its noise is under the threshold and every
// sample when it never gets there (the noise-free background gets there at
// once); the default lands in between and agrees with the full count on
// average.
TEST(PathTracer, AdaptiveSamplingStopsPixelsOnceTheirNoiseIsUnderTheThreshold) {
  const FRenderScene Scene = LitSphereScene();
  FRenderSettings Fixed = Settings(24, 64, 3);
  // A threshold of 0 switches adaptive sampling off, so Full takes 64 samples in each pixel and
  // Few takes 8. They serve as the two ends against which the adaptive renders are matched.
  Fixed.AdaptiveThreshold = 0.0f;
  FRenderSettings Minimum = Fixed;
  Minimum.SamplesPerPixel = 8;
  const FRenderedImage Full = RenderOrFail(Scene, Fixed);
  const FRenderedImage Few = RenderOrFail(Scene, Minimum);

  FRenderSettings Adaptive = Settings(24, 64, 3);
  Adaptive.AdaptiveMinSamples = 8;
  Adaptive.AdaptiveThreshold = 1e9f;
  // Equality holds only if the first 8 samples of a 64 sample render are the same as those of an 8
  // sample render, so the sample sequence must not depend on the total.
  ExpectSameImage(RenderOrFail(Scene, Adaptive), Few, "a threshold nothing misses");
  Adaptive.AdaptiveThreshold = 1e-12f;
  // The background is skipped because it has no noise and may stop early even at this threshold,
  // which can round its mean differently from 64 samples.
  ExpectSameImage(RenderOrFail(Scene, Adaptive), Full, "a threshold only the background meets", true);

  Adaptive.AdaptiveThreshold = FRenderSettings().AdaptiveThreshold;
  const FRenderedImage Default = RenderOrFail(Scene, Adaptive);
  size_t LikeFew = 0, LikeFull = 0, Surface = 0;
  for (size_t I = 0; I < Full.Pixels.size(); ++I) {
    if (Full.LayerCoverage[I] < 1.0f) continue;
    ++Surface;
    // Bit equality stands in for a sample count, which the image does not report. A pixel equal to
    // Few most likely stopped at the minimum and one equal to Full most likely ran to the end.
    LikeFew += Default.Pixels[I] == Few.Pixels[I] ? 1 : 0;
    LikeFull += Default.Pixels[I] == Full.Pixels[I] ? 1 : 0;
  }
  // These two limits need at least one surface pixel that went past the minimum and at least one
  // that stopped before the full count.
  EXPECT_LT(LikeFew, Surface);
  EXPECT_LT(LikeFull, Surface);
  // Both means use the mask from Full, so they cover the same pixels and differ only through the
  // sampling.
  const FLinearColor A = MeanColour(Default, FullyCovered(Full)), B = MeanColour(Full, FullyCovered(Full));
  EXPECT_NEAR(A.G, B.G, 0.02f * B.G);
}

// The denoiser takes most of the grain out of the colour; coverage and
// stencil (the alpha and the subject's mask) stay exactly as rendered, and
// the result is the same on any number of threads.
TEST(PathTracer, DenoisingSmoothsTheColourButNotTheMasks) {
  const FRenderScene Scene = LitSphereScene();
  FRenderSettings Noisy = Settings(48, 8, 3);
  // With adaptive sampling off, the raw and the denoised render take the same samples, so their
  // masks can be compared exactly further down.
  Noisy.AdaptiveThreshold = 0.0f;
  FRenderSettings Converged = Noisy;
  Converged.SamplesPerPixel = 512;
  FRenderSettings Denoised = Noisy;
  Denoised.bDenoise = true;
  const FRenderedImage Reference = RenderOrFail(Scene, Converged);
  const FRenderedImage Raw = RenderOrFail(Scene, Noisy);
  const FRenderedImage Clean = RenderOrFail(Scene, Denoised);
  // Root mean square error in green against the 512 sample image, over fully covered pixels only.
  // The max keeps an empty selection from dividing by zero.
  const auto Error = [&](const FRenderedImage& Image) {
    double Sum = 0.0;
    int32 N = 0;
    for (size_t I = 0; I < Image.Pixels.size(); ++I) {
      if (Reference.LayerCoverage[I] < 1.0f) continue;
      Sum += std::pow(Image.Pixels[I].G - Reference.Pixels[I].G, 2.0);
      ++N;
    }
    return std::sqrt(Sum / std::max(1, N));
  };
  EXPECT_LT(Error(Clean), 0.6 * Error(Raw)) << "raw " << Error(Raw) << " denoised " << Error(Clean);
  for (size_t I = 0; I < Raw.Pixels.size(); ++I) {
    ASSERT_EQ(Clean.LayerCoverage[I], Raw.LayerCoverage[I]) << "pixel " << I;
    ASSERT_EQ(Clean.Stencil[I], Raw.Stencil[I]) << "pixel " << I;
    ASSERT_EQ(Clean.Pixels[I].A, 1.0f);
  }
  Denoised.Threads = 1;
  ExpectSameImage(RenderOrFail(Scene, Denoised), Clean, "one thread against the pool");
}

// Clear glass neither absorbs nor emits: in a uniform environment it
// shows the environment's radiance (2% at 64 spp).
TEST(PathTracer, ClearGlassInAFurnaceShowsTheEnvironment) {
  const FRenderScene Scene = SphereScene(GlassMaterial(1.5f), 1.0f);
  // Light can reflect many times inside the sphere, and a path cut off before it leaves would
  // bring back nothing and darken the mean. The high bounce limit of 32 keeps that loss within the
  // 2%.
  const FRenderedImage Image = RenderOrFail(Scene, Settings(32, 64, 32));
  int32 Count = 0;
  const FLinearColor Glass = MeanColour(Image, FullyCovered(Image), &Count);
  ASSERT_GT(Count, 100);
  EXPECT_NEAR(Glass.G, 1.0f, 0.02f);
}

// A red emitter behind the sphere: glass lets it through, an opaque black
// sphere of the same shape does not.
TEST(PathTracer, GlassSphereTransmitsWhatLiesBehindIt) {
  auto Render = [](const FRenderMaterial& Material) {
    // The environment is black, so the red wall is the only source of light and whatever reaches
    // the camera has come from it.
    FRenderScene Scene = SphereScene(Material, 0.0f);
    Scene.Materials.push_back(EmissiveMaterial({1.0f, 0.0f, 0.0f, 1.0f}));
    FRenderMesh Wall = MakeWall(900, -2000, 2000, -2000, 2000);
    Wall.MaterialIndex = 1;
    Scene.Meshes.push_back(std::move(Wall));
    return RenderOrFail(Scene, Settings(32, 32, 16));
  };
  const FRenderedImage Glass = Render(GlassMaterial(1.5f));
  const FRenderedImage Opaque = Render(DiffuseMaterial(0.0f));
  // The pixels around the centre look through the middle of the sphere.
  auto Centre = [](size_t I) {
    // The 32 here is the image size passed to Settings above; the two must change together. The
    // block is 6 x 6 pixels around the centre.
    const int32 X = int32(I % 32), Y = int32(I / 32);
    return X >= 13 && X < 19 && Y >= 13 && Y < 19;
  };
  const FLinearColor Through = MeanColour(Glass, Centre);
  // Two interfaces reflect about 4% each at normal incidence.
  EXPECT_GT(Through.R, 0.85f);
  // The wall emits no green, so any green would be light that the glass added.
  EXPECT_LT(Through.G, 1e-6f);
  EXPECT_EQ(MeanColour(Opaque, Centre).R, 0.0f);
  // The stencil records the glass itself, although the colour in that pixel comes from the wall
  // behind it.
  EXPECT_EQ(Glass.Stencil[16 * 32 + 16], 1);
}

// Left half white, right half black, both 500 cm away.
FRenderScene EdgeScene(float FStop, float FocusDistance) {
  FRenderScene Scene;
  Scene.Materials.push_back(EmissiveMaterial({1, 1, 1, 1}));
  Scene.Materials.push_back(EmissiveMaterial({0, 0, 0, 1}));
  FRenderMesh White = MakeWall(500, -1000, 0, -1000, 1000);
  White.MaterialIndex = 0;
  FRenderMesh Black = MakeWall(500, 0, 1000, -1000, 1000);
  Black.MaterialIndex = 1;
  Scene.Meshes = {White, Black};
  Scene.Camera.HorizontalFovDegrees = 40.0f;
  // The lens radius is half of focal length over f-stop: 100 / 1.4 / 2 = 35.7 mm. An f-stop of 0
  // stands for a pinhole, for which the focus distance does not matter.
  Scene.Camera.FocalLengthMm = 100.0f;
  Scene.Camera.ApertureFStop = FStop;
  Scene.Camera.FocusDistance = FocusDistance;
  return Scene;
}

// Pixels of the middle row that are neither white nor black.
int32 EdgeWidth(const FRenderedImage& Image) {
  int32 Width = 0;
  const int32 Row = Image.Height / 2;
  for (int32 X = 0; X < Image.Width; ++X) {
    const float V = Image.Pixels[size_t(Row) * Image.Width + X].R;
    // The 5% margins keep single stray samples from counting as blur. They also cut the tails of a
    // real blur, so the count comes out lower than its full width.
    Width += V > 0.05f && V < 0.95f ? 1 : 0;
  }
  return Width;
}

TEST(PathTracer, DepthOfFieldBlursAnEdgeOffTheFocusDistance) {
  FRenderSettings S = Settings(128, 64);
  // The edge runs vertically, so a few rows are enough; EdgeWidth reads row 4.
  S.Height = 8;
  const int32 Pinhole = EdgeWidth(RenderOrFail(EdgeScene(0.0f, 100.0f), S));
  const int32 InFocus = EdgeWidth(RenderOrFail(EdgeScene(1.4f, 500.0f), S));
  const FRenderedImage Blurred = RenderOrFail(EdgeScene(1.4f, 100.0f), S);
  EXPECT_LE(Pinhole, 2);
  EXPECT_LE(InFocus, 2);
  // A 3.6 cm lens radius focused at 1 m spreads the edge over about +-14 cm at 5 m, 5 pixels each way.
  EXPECT_GE(EdgeWidth(Blurred), 6);
  // Columns 20 and 108 lie 44 pixels either side of the edge at column 64, far outside the 5 pixel
  // blur, so they must keep the pure colours.
  EXPECT_GT(Blurred.Pixels[4 * 128 + 20].R, 0.95f);
  EXPECT_LT(Blurred.Pixels[4 * 128 + 108].R, 0.05f);
}

struct FLightCase {
  const char* Name;
  FRenderLight Light;
  // Irradiance at the origin of the floor, the point that the camera looks at.
  float ExpectedIrradiance;
  float Tolerance;  // relative
};

FRenderLight MakeLight(ERenderLightType Type, const FVec3f& Direction, float Radiance) {
  FRenderLight L;
  L.Type = Type;
  // The height of 200 cm enters every distance-dependent expectation: 40000 / 200^2 = 1. A
  // directional light's expectation does not use it.
  L.Position = {0, 0, 200};
  L.Direction = Direction;
  L.Radiance = {Radiance, Radiance, Radiance, 1};
  // Up must not be parallel to Direction, or it could not orient a rect light. That holds for the
  // directions along Z and for the slanted one; other callers have to set their own.
  L.Up = {1, 0, 0};
  return L;
}

// This and the next two helpers take the light by value and return the changed copy, so they can
// wrap MakeLight inside the parameter list.
FRenderLight WithCone(FRenderLight L, float Outer) {
  L.OuterConeAngle = Outer;
  L.InnerConeAngle = 0.5f * Outer;
  return L;
}
FRenderLight WithRect(FRenderLight L, float Size) {
  L.Width = L.Height = Size;
  return L;
}
FRenderLight WithRadius(FRenderLight L, float Radius) {
  L.AttenuationRadius = Radius;
  return L;
}

class PathTracerLights : public ::testing::TestWithParam<FLightCase> {};

// A floor of albedo 0.5 seen from above: its radiance is 0.5 / pi times the
// irradiance the light delivers at the spot under the camera.
TEST_P(PathTracerLights, FloorRadianceFollowsTheLightsUnits) {
  const FLightCase& Case = GetParam();
  FRenderScene Scene;
  Scene.Materials.push_back(DiffuseMaterial(0.5f));
  FRenderMesh Floor = MakeFloor(0.0f, 1000.0f);
  Floor.MaterialIndex = 0;
  Scene.Meshes.push_back(Floor);
  Scene.Lights.push_back(Case.Light);
  Scene.Camera = TopDownCamera();
  // One bounce is enough: a flat floor cannot light itself and there is no environment, so direct
  // light is the whole answer.
  const FRenderedImage Image = RenderOrFail(Scene, Settings(4, 256, 1));
  const float Expected = 0.5f / Pi * Case.ExpectedIrradiance;
  const FLinearColor Mean = MeanOfAll(Image);
  // The absolute 1e-6 is all that is left for the cases that expect 0, where a relative tolerance
  // allows nothing.
  EXPECT_NEAR(Mean.R, Expected, Case.Tolerance * Expected + 1e-6f) << Case.Name;
}

// The lit cases are scaled to an irradiance of 1: the point light gives 40000 / 200^2, the slanted
// one 2 * cos(60 degrees), the rect 100 * 400 / 200^2. The others expect none, since the light
// points up or the floor lies 200 cm away with a radius of 150.
INSTANTIATE_TEST_SUITE_P(
    Lights, PathTracerLights,
    ::testing::Values(
        FLightCase{"point", MakeLight(ERenderLightType::Point, {0, 0, -1}, 40000.0f), 1.0f, 1e-3f},
        FLightCase{"directional", MakeLight(ERenderLightType::Directional, {0, 0, -1}, 1.0f), 1.0f, 1e-4f},
        FLightCase{"slanted directional",
                   MakeLight(ERenderLightType::Directional, {std::sin(Pi / 3), 0, -std::cos(Pi / 3)}, 2.0f), 1.0f,
                   1e-4f},
        FLightCase{"spot", WithCone(MakeLight(ERenderLightType::Spot, {0, 0, -1}, 40000.0f), 0.5f), 1.0f, 1e-3f},
        FLightCase{"spot facing away", WithCone(MakeLight(ERenderLightType::Spot, {0, 0, 1}, 40000.0f), 0.5f), 0.0f,
                   0.0f},
        // 20 x 20 cm at 2 m: the small-source estimate L * A / d^2 is within 0.5% of the exact value.
        FLightCase{"rect", WithRect(MakeLight(ERenderLightType::Rect, {0, 0, -1}, 100.0f), 20.0f), 1.0f, 0.01f},
        FLightCase{"rect facing away", WithRect(MakeLight(ERenderLightType::Rect, {0, 0, 1}, 100.0f), 20.0f), 0.0f,
                   0.0f},
        FLightCase{"point beyond its radius",
                   WithRadius(MakeLight(ERenderLightType::Point, {0, 0, -1}, 40000.0f), 150.0f), 0.0f, 0.0f}));

TEST(PathTracer, ShadowsFollowTheLightAndTheCaster) {
  auto Render = [](bool bLightCasts, bool bMeshCasts) {
    FRenderScene Scene;
    Scene.Materials.push_back(DiffuseMaterial(0.5f));
    FRenderMesh Floor = MakeFloor(0.0f, 1000.0f);
    Floor.MaterialIndex = 0;
    // The blocker hangs at 150, between the light at 200 and the camera at 100, so it shadows the
    // floor without hiding it from the camera. Its shadow reaches 50 * 200 / 50 = 200 cm from the
    // centre, far past the 2 cm view.
    FRenderMesh Blocker = MakeQuad({-50, -50, 150}, {50, -50, 150}, {50, 50, 150}, {-50, 50, 150});
    Blocker.MaterialIndex = 0;
    Blocker.bCastShadow = bMeshCasts;
    Scene.Meshes = {Floor, Blocker};
    FRenderLight Light = MakeLight(ERenderLightType::Point, {0, 0, -1}, 40000.0f);
    Light.bCastShadows = bLightCasts;
    Scene.Lights.push_back(Light);
    // Looking up at the floor's centre from below would hit nothing: look from the side.
    Scene.Camera = TopDownCamera();
    return MeanOfAll(RenderOrFail(Scene, Settings(4, 16, 1))).R;
  };
  const float Lit = 0.5f / Pi;
  // Both flags must be set for a shadow; clearing either one gives the full 0.5 / pi.
  EXPECT_EQ(Render(true, true), 0.0f);
  EXPECT_NEAR(Render(false, true), Lit, 1e-3f * Lit);
  EXPECT_NEAR(Render(true, false), Lit, 1e-3f * Lit);
}

// A mirror shows a softbox sharply through BSDF sampling (5% at 32 spp);
// the camera itself does not see the light.
TEST(PathTracer, RectLightsShowInReflectionsButNotToTheCamera) {
  FRenderLight Softbox = MakeLight(ERenderLightType::Rect, Normalize({-1, 0, -1}), 5.0f);
  // The camera's axis meets the floor at (100, 0, 0) and is mirrored to (200, 0, 100), the middle
  // of the softbox. After 283 cm, the 2 degree half view is about 10 cm wide against the softbox's
  // 20, so the reflection fills the image and the mean equals the radiance of 5.
  Softbox.Position = {200, 0, 100};
  // This Up is perpendicular to both directions the softbox takes in this test, whereas the one
  // from MakeLight would be parallel to the second.
  Softbox.Up = {0, 1, 0};
  Softbox.Width = Softbox.Height = 40.0f;

  FRenderScene Mirror;
  FRenderMaterial Chrome;
  Chrome.BaseColor = {1, 1, 1, 1};
  Chrome.Metallic = 1.0f;
  Chrome.Roughness = 0.0f;
  Mirror.Materials.push_back(Chrome);
  FRenderMesh Floor = MakeFloor(0.0f, 1000.0f);
  Floor.MaterialIndex = 0;
  Mirror.Meshes.push_back(Floor);
  Mirror.Lights.push_back(Softbox);
  Mirror.Camera.Position = {0, 0, 100};
  Mirror.Camera.Forward = Normalize({1, 0, -1});
  Mirror.Camera.Up = Normalize({1, 0, 1});
  Mirror.Camera.HorizontalFovDegrees = 4.0f;
  const FRenderedImage Reflection = RenderOrFail(Mirror, Settings(8, 32, 2));
  EXPECT_NEAR(MeanOfAll(Reflection).R, 5.0f, 0.25f);

  FRenderScene Facing;
  // The softbox now faces the camera and would fill the view if it were visible, so a mean of 0.5
  // shows that camera rays pass through to the environment.
  Softbox.Position = {300, 0, 0};
  Softbox.Direction = {-1, 0, 0};
  Facing.Lights.push_back(Softbox);
  Facing.Environment = UniformEnvironment(0.5f);
  Facing.Camera.HorizontalFovDegrees = 4.0f;
  const FRenderedImage Direct = RenderOrFail(Facing, Settings(8, 4));
  EXPECT_NEAR(MeanOfAll(Direct).R, 0.5f, 1e-5f);
}

TEST(PathTracer, LayerCoverageAndStencilComeFromPrimaryHits) {
  FRenderScene Scene = SphereScene(DiffuseMaterial(0.5f), 1.0f);
  // A masked-out card in front of the sphere changes nothing.
  FRenderMaterial Cutout = DiffuseMaterial(0.5f);
  Cutout.BlendMode = EBlendMode::BLEND_Masked;
  Cutout.BaseColor.A = 0.2f;
  Scene.Materials.push_back(Cutout);
  // The card covers the whole view, and its stencil of 2 would show in the centre pixel if a
  // masked-out hit were recorded.
  FRenderMesh Card = MakeWall(200, -500, 500, -500, 500);
  Card.MaterialIndex = 1;
  Card.Stencil = 2;
  Scene.Meshes.push_back(Card);
  const FRenderedImage Image = RenderOrFail(Scene, Settings(32, 16));

  ASSERT_EQ(Image.LayerCoverage.size(), 32u * 32u);
  EXPECT_EQ(Image.Stencil[16 * 32 + 16], 1);
  EXPECT_EQ(Image.LayerCoverage[16 * 32 + 16], 1.0f);
  EXPECT_EQ(Image.Stencil[0], 0);
  EXPECT_EQ(Image.LayerCoverage[0], 0.0f);
  EXPECT_EQ(Image.Pixels[0].R, 1.0f);
  int32 Partial = 0;
  for (const float C : Image.LayerCoverage) Partial += C > 0.0f && C < 1.0f ? 1 : 0;
  // The silhouette is anti-aliased.
  EXPECT_GT(Partial, 10);
  for (const FLinearColor& P : Image.Pixels) EXPECT_EQ(P.A, 1.0f);
}

TEST(PathTracer, TranslucencyLetsPartOfTheViewThrough) {
  FRenderMaterial Veil = EmissiveMaterial({0, 0, 0, 1});
  Veil.BlendMode = EBlendMode::BLEND_Translucent;
  Veil.BaseColor.A = 0.25f;
  FRenderScene Scene;
  Scene.Materials.push_back(Veil);
  FRenderMesh Card = MakeWall(200, -500, 500, -500, 500);
  Card.MaterialIndex = 0;
  Card.Stencil = 1;
  Scene.Meshes.push_back(Card);
  Scene.Environment = UniformEnvironment(1.0f);
  const FRenderedImage Image = RenderOrFail(Scene, Settings(16, 256));
  const FLinearColor Mean = MeanOfAll(Image);
  // A black veil of opacity 0.25 leaves 0.25 * 0 + 0.75 * 1 = 0.75 of the environment. Coverage
  // follows the opacity, so it averages 0.25 instead of 1.
  EXPECT_NEAR(Mean.R, 0.75f, 0.02f);
  double Coverage = 0;
  for (const float C : Image.LayerCoverage) Coverage += C;
  EXPECT_NEAR(Coverage / Image.LayerCoverage.size(), 0.25, 0.02);
}

// The camera does not see the back of a one-sided surface; light paths do.
TEST(PathTracer, OneSidedBackFacesAreHiddenFromTheCamera) {
  for (const bool bTwoSided : {false, true}) {
    FRenderScene Scene;
    FRenderMaterial Green = EmissiveMaterial({0, 1, 0, 1});
    Green.bTwoSided = bTwoSided;
    Scene.Materials.push_back(Green);
    FRenderMesh Away = MakeWall(300, -500, 500, -500, 500);
    // MakeWall faces the camera, so turning its normals to +X shows the camera its back. Positions
    // and indices stay as they were: the normals alone decide the side here.
    for (FVec3f& N : Away.Normals) N = {1, 0, 0};
    Away.MaterialIndex = 0;
    Away.Stencil = 1;
    Scene.Meshes.push_back(Away);
    Scene.Environment = UniformEnvironment(0.25f);
    const FRenderedImage Image = RenderOrFail(Scene, Settings(8, 2));
    const size_t Centre = 4 * 8 + 4;
    EXPECT_EQ(Image.Pixels[Centre].G, bTwoSided ? 1.0f : 0.25f);
    EXPECT_EQ(Image.Stencil[Centre], bTwoSided ? 1 : 0);
    EXPECT_EQ(Image.LayerCoverage[Centre], bTwoSided ? 1.0f : 0.0f);
  }
}

// A linear BGRA texture of W x 1 texels.
UTexture2D* MakeTexture(const std::vector<FLinearColor>& Texels) {
  UTexture2D* T = UTexture2D::CreateTransient(int32(Texels.size()), 1);
  // The texels are stored as linear values, so no sRGB decoding may alter them; the normal map
  // needs this as much as the colours do.
  T->SRGB = false;
  for (size_t I = 0; I < Texels.size(); ++I) {
    uint8* P = &T->PlatformData.Mips[0].BulkData[I * 4];
    // Bytes are in the order blue, green, red, alpha. Components must lie within 0 to 1, as the
    // cast to uint8 does not clamp, and rounding makes 0.5 into 128 rather than 127.
    P[0] = uint8(std::lround(Texels[I].B * 255.0f));
    P[1] = uint8(std::lround(Texels[I].G * 255.0f));
    P[2] = uint8(std::lround(Texels[I].R * 255.0f));
    P[3] = uint8(std::lround(Texels[I].A * 255.0f));
  }
  return T;
}

TEST(PathTracer, BaseColourMapsTintTheSurface) {
  FRenderScene Scene;
  FRenderMaterial Card = EmissiveMaterial({1, 1, 1, 1});
  // Each colour takes two texels so that each half has a flat stretch. The wall spans 16 columns
  // at 4 per texel, so red and green mix only between the texel centres, in columns 6 to 9.
  Card.BaseColorMap.Texture = MakeTexture({{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}});
  Scene.Materials.push_back(Card);
  FRenderMesh Wall = MakeWall(300, -100, 100, -100, 100);
  Wall.MaterialIndex = 0;
  Scene.Meshes.push_back(Wall);
  Scene.Camera.bOrthographic = true;
  Scene.Camera.OrthoWidth = 200.0f;
  const FRenderedImage Image = RenderOrFail(Scene, Settings(16, 4));
  // Columns 3 and 12 sit inside the red and the green half, away from the blend between texels.
  const FLinearColor& Red = Image.Pixels[8 * 16 + 3];
  const FLinearColor& Green = Image.Pixels[8 * 16 + 12];
  EXPECT_NEAR(Red.R, 1.0f, 1e-3f);
  EXPECT_NEAR(Red.G, 0.0f, 1e-3f);
  EXPECT_NEAR(Green.R, 0.0f, 1e-3f);
  EXPECT_NEAR(Green.G, 1.0f, 1e-3f);
}

// A normal map that tilts the normal by 60 degrees halves the light a
// floor catches from straight above (3%).
TEST(PathTracer, NormalMapsBendTheShadingNormal) {
  auto Render = [](bool bNormalMap) {
    FRenderScene Scene;
    FRenderMaterial Floor = DiffuseMaterial(0.5f);
    if (bNormalMap) {
      const float S = std::sin(Pi / 3), C = std::cos(Pi / 3);
      // A normal component n is stored as (n + 1) / 2. The tilt of 60 degrees gives (0.866, 0,
      // 0.5), stored as bytes 238, 128 and 191; the last one reads back as 0.498, so rounding
      // takes up little of the 3%.
      Floor.NormalMap.Texture = MakeTexture({{(S + 1) / 2, 0.5f, (C + 1) / 2, 1}});
    }
    Scene.Materials.push_back(Floor);
    FRenderMesh Mesh = MakeFloor(0.0f, 1000.0f);
    Mesh.MaterialIndex = 0;
    Scene.Meshes.push_back(Mesh);
    Scene.Lights.push_back(MakeLight(ERenderLightType::Directional, {0, 0, -1}, 1.0f));
    Scene.Camera = TopDownCamera();
    return MeanOfAll(RenderOrFail(Scene, Settings(4, 4, 1))).R;
  };
  const float Flat = Render(false);
  EXPECT_NEAR(Flat, 0.5f / Pi, 1e-4f);
  EXPECT_NEAR(Render(true), 0.5f * Flat, 0.03f * 0.5f * Flat);
}

TEST(PathTracer, RefusesSizesItCannotDrawAndSkipsBrokenMeshes) {
  const FRenderScene Scene = SphereScene(DiffuseMaterial(0.5f), 1.0f);
  for (const auto& [W, H] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{100000, 10}}) {
    FRenderSettings S = Settings(8, 1);
    S.Width = W;
    S.Height = H;
    FRenderedImage Image;
    // A value left over from earlier use shows that a refused render clears its output and does
    // not merely leave it untouched.
    Image.Width = 3;
    FString Error;
    EXPECT_FALSE(FPathTracer().Render(Scene, S, Image, Error));
    EXPECT_FALSE(Error.empty());
    EXPECT_EQ(Image.Width, 0);
    EXPECT_TRUE(Image.Pixels.empty());
  }

  FRenderScene Broken = SphereScene(DiffuseMaterial(0.5f), 1.0f);
  FRenderMesh BadIndex = MakeWall(100, -10, 10, -10, 10);
  // A wall has far fewer than 100 vertices, so this index points past the end of its positions.
  BadIndex.Indices.back() = 99;
  FRenderMesh Partial = BadIndex;
  // Two indices do not make a triangle.
  Partial.Indices = {0, 1};
  FRenderMesh Empty;
  FRenderMesh BadMaterial = MakeWall(150, -10, 10, -10, 10);
  // The scene has a single material, so index 7 is out of range too.
  BadMaterial.MaterialIndex = 7;
  BadMaterial.Normals.resize(2);  // wrong count: faceted instead
  FRenderMesh NotFinite = MakeWall(120, -10, 10, -10, 10);
  NotFinite.Positions[1].Y = std::numeric_limits<float>::quiet_NaN();
  NotFinite.Normals[2].Z = std::numeric_limits<float>::infinity();
  Broken.Meshes.insert(Broken.Meshes.end(), {BadIndex, Partial, Empty, BadMaterial, NotFinite});
  // The bad texels go into a copy, which then replaces the environment's pixels. Indices 3 and 4
  // need an image of at least five texels.
  auto Pixels = std::make_shared<std::vector<FLinearColor>>(*Broken.Environment.Pixels);
  (*Pixels)[3] = {std::numeric_limits<float>::infinity(), 1, 1, 1};
  (*Pixels)[4] = {std::numeric_limits<float>::quiet_NaN(), 1, 1, 1};
  Broken.Environment.Pixels = Pixels;
  // Bad input of this kind must neither fail the render nor leave a non-finite value in any pixel.
  const FRenderedImage Image = RenderOrFail(Broken, Settings(16, 2));
  EXPECT_EQ(Image.Pixels.size(), 256u);
  for (const FLinearColor& P : Image.Pixels)
    EXPECT_TRUE(std::isfinite(P.R) && std::isfinite(P.G) && std::isfinite(P.B));
}

// The pass renders a frame as several sample passes, each from a freshly
// gathered snapshot: the Embree scene is committed once while the geometry
// stays the same, and again when a mesh moves.
TEST(PathTracer, KeepsItsSceneWhileTheGeometryStaysTheSame) {
  const FPathTracer Tracer;
  FRenderedImage Image;
  FString Error;
  FRenderSettings S = Settings(8, 1);
  for (int32 Pass = 0; Pass < 4; ++Pass) {
    // The sphere is built again with equal positions in each pass, and the commit count of 1 below
    // shows that this counts as the same geometry even though the albedo changes.
    FRenderScene Scene = SphereScene(DiffuseMaterial(0.5f + 0.1f * float(Pass)), 1.0f);  // materials may change
    S.TemporalSampleIndex = Pass;
    ASSERT_TRUE(Tracer.Render(Scene, S, Image, Error)) << Error;
  }
  EXPECT_EQ(Tracer.GetSceneCommitCount(), 1);

  FRenderScene Moved = SphereScene(DiffuseMaterial(0.5f), 1.0f);
  for (FVec3f& P : Moved.Meshes[0].Positions) P.Z += 10.0f;
  ASSERT_TRUE(Tracer.Render(Moved, S, Image, Error)) << Error;
  EXPECT_EQ(Tracer.GetSceneCommitCount(), 2);
  // Uses the same settings as the kept tracer's last render, including the temporal index of 3
  // left by the loop; otherwise the noise would differ and the images could not be equal.
  const FRenderedImage Fresh = RenderOrFail(Moved, S);
  EXPECT_EQ(Image.Pixels, Fresh.Pixels) << "a kept scene renders what a new one does";

  FRenderScene Fewer = Moved;
  // Removing a mesh is a change of geometry as well, even when none is left, so it costs a third
  // commit.
  Fewer.Meshes.clear();
  ASSERT_TRUE(Tracer.Render(Fewer, S, Image, Error)) << Error;
  EXPECT_EQ(Tracer.GetSceneCommitCount(), 3);
  EXPECT_FLOAT_EQ(MeanOfAll(Image).R, 1.0f) << "the removed sphere is gone";
}

}  // namespace
}  // namespace kelvo::renderer
