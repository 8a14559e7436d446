#include "engine/renderer/pathtracer/PathDenoiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kelvo::renderer::pathtracer {
namespace {

constexpr int32 Size = 64;
constexpr float NoiseSd = 0.1f;

// Deterministic noise of standard deviation NoiseSd.
float Noise(uint32_t I) {
  I = (I ^ 61u) ^ (I >> 16);
  I *= 9u;
  I ^= I >> 4;
  I *= 0x27d4eb2du;
  I ^= I >> 15;
  return (float(I) / 4294967296.0f - 0.5f) * NoiseSd * std::sqrt(12.0f);
}

// Two surfaces meet at the middle column: the left one grey, facing the
// camera, 100 away; the right one reddish, turned, 200 away. Each is lit
// evenly; Lit holds their true colours.
struct FTwoSurfaces {
  FDenoiseGuides Guides;
  std::vector<FLinearColor> Pixels, Lit;

  explicit FTwoSurfaces(bool bNoisy) {
    Guides.Width = Guides.Height = Size;
    for (int32 Y = 0; Y < Size; ++Y)
      for (int32 X = 0; X < Size; ++X) {
        const bool bLeft = X < Size / 2;
        const FRgb Albedo = bLeft ? FRgb{0.5f, 0.5f, 0.5f} : FRgb{0.8f, 0.3f, 0.2f};
        const float Light = bLeft ? 1.0f : 2.0f;
        Guides.Albedo.push_back(Albedo);
        Guides.Normal.push_back(bLeft ? FVec3f{0, 0, 1} : FVec3f{1, 0, 0});
        Guides.Depth.push_back(bLeft ? 100.0f : 200.0f);
        const FRgb True = Albedo * Light;
        Lit.emplace_back(True.R, True.G, True.B, 1.0f);
        const float N = bNoisy ? Noise(uint32_t(Y * Size + X)) : 0.0f;
        Pixels.emplace_back(True.R * (1.0f + N), True.G * (1.0f + N), True.B * (1.0f + N), 1.0f);
        const float Sd = True.Luminance() * (bNoisy ? NoiseSd : 0.0f);
        Guides.Variance.push_back(Sd * Sd);
      }
  }
};

double RmsRelativeError(const std::vector<FLinearColor>& A, const std::vector<FLinearColor>& Truth) {
  double Sum = 0.0;
  for (size_t I = 0; I < A.size(); ++I) Sum += std::pow((A[I].G - Truth[I].G) / Truth[I].G, 2.0);
  return std::sqrt(Sum / double(A.size()));
}

TEST(PathDenoiser, RemovesNoiseWithoutBlurringAcrossTheEdgeBetweenSurfaces) {
  FTwoSurfaces Scene(true);
  const double Before = RmsRelativeError(Scene.Pixels, Scene.Lit);
  DenoiseImage(Scene.Guides, Scene.Pixels);
  const double After = RmsRelativeError(Scene.Pixels, Scene.Lit);
  EXPECT_LT(After, Before / 5.0) << "before " << Before << " after " << After;
  // The columns either side of the edge keep their own surface's colour.
  for (int32 Y = 4; Y < Size - 4; ++Y)
    for (const int32 X : {Size / 2 - 1, Size / 2}) {
      const size_t I = size_t(Y * Size + X);
      EXPECT_NEAR(Scene.Pixels[I].R / Scene.Lit[I].R, 1.0f, 0.1f) << "row " << Y << " column " << X;
      EXPECT_NEAR(Scene.Pixels[I].B / Scene.Lit[I].B, 1.0f, 0.1f) << "row " << Y << " column " << X;
    }
}

// Pixels without noise keep their values: texture in the albedo, a
// gradient in the light and the environment behind all stay sharp.
TEST(PathDenoiser, LeavesNoiseFreeDetailAsItIs) {
  FTwoSurfaces Scene(false);
  for (int32 Y = 0; Y < Size; ++Y)
    for (int32 X = 0; X < Size; ++X) {
      const size_t I = size_t(Y * Size + X);
      if (Y < 8) {
        // Environment: nothing met, the radiance is its own albedo.
        Scene.Guides.Depth[I] = std::numeric_limits<float>::infinity();
        Scene.Guides.Normal[I] = {};
        const float Sky = 0.2f + 0.05f * float(X % 3);
        Scene.Guides.Albedo[I] = {Sky, Sky, Sky};
        Scene.Pixels[I] = FLinearColor(Sky, Sky, Sky, 1.0f);
        continue;
      }
      const float Checker = ((X / 2 + Y / 2) % 2) ? 0.9f : 0.1f;
      Scene.Guides.Albedo[I] = {Checker, Checker, Checker};
      const float Light = 1.0f + 0.02f * float(X);
      Scene.Pixels[I] = FLinearColor(Checker * Light, Checker * Light, Checker * Light, 1.0f);
    }
  const std::vector<FLinearColor> Before = Scene.Pixels;
  DenoiseImage(Scene.Guides, Scene.Pixels);
  for (size_t I = 0; I < Before.size(); ++I) {
    EXPECT_NEAR(Scene.Pixels[I].G, Before[I].G, 1e-3f * Before[I].G) << "pixel " << I;
    EXPECT_EQ(Scene.Pixels[I].A, 1.0f);
  }
}

TEST(PathDenoiser, GuidesOfAnotherSizeLeaveTheImageAlone) {
  FTwoSurfaces Scene(true);
  Scene.Guides.Variance.pop_back();
  const std::vector<FLinearColor> Before = Scene.Pixels;
  DenoiseImage(Scene.Guides, Scene.Pixels);
  for (size_t I = 0; I < Before.size(); ++I) ASSERT_EQ(Scene.Pixels[I], Before[I]);
}

}  // namespace
}  // namespace kelvo::renderer::pathtracer
