/*
 * Runs the post-process chain and the outline on small synthetic images and checks properties of
 * the result, such as growth with intensity, untouched alpha and finite values, rather than stored
 * pictures. The effects work in place, so a test that needs a reference copies the pixels first.
 * TestImage keeps the light above the glow thresholds in one window, so glow elsewhere can be
 * traced back to it.
 */
#include "engine/renderer/postprocess/PostProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/renderer/postprocess/Outline.h"
#include "engine/renderer/postprocess/Vignette.h"

namespace kelvo::renderer {
namespace {

constexpr int32 kW = 160, kH = 90;

// A grey gradient with coloured bars and a bright window off the centre:
// something for every effect to act on.
std::vector<FLinearColor> TestImage() {
  std::vector<FLinearColor> Px(size_t(kW) * kH);
  for (int32 Y = 0; Y < kH; ++Y)
    for (int32 X = 0; X < kW; ++X) {
      // Tops out at 0.4975, just under the bloom threshold of 0.5, and the bars have a luminance
      // of about 0.2, so only the window glows.
      const float G = 0.1f + 0.4f * float(X) / kW;
      // Alpha 0.75 differs from the 1.0 the working layers carry, so an overwritten alpha would
      // show.
      FLinearColor C(G, G, G, 0.75f);
      if ((X / 10) % 3 == 0) C = {0.6f, 0.1f, 0.05f, 0.75f};
      // Written last so that the window covers the bar at columns 120 to 124.
      if (X >= 110 && X < 125 && Y >= 15 && Y < 30) C = {6.0f, 5.5f, 5.0f, 0.75f};
      Px[size_t(Y) * kW + X] = C;
    }
  return Px;
}

// Divides by pixels, not by channels: 0.1 off in each channel gives 0.3. B must be at least as
// long as A.
double MeanDifference(const std::vector<FLinearColor>& A, const std::vector<FLinearColor>& B) {
  double Sum = 0.0;
  for (size_t I = 0; I < A.size(); ++I)
    Sum += std::fabs(A[I].R - B[I].R) + std::fabs(A[I].G - B[I].G) + std::fabs(A[I].B - B[I].B);
  return Sum / double(A.size());
}

TEST(PostProcess, EachEffectGrowsWithItsValueAndIsExactlyNeutralAtZero) {
  struct FCase {
    const char* Name;
    // A member pointer lets one loop raise a single setting while the others stay 0, so each run
    // measures one effect.
    float FRenderPostProcess::*Field;
    float Low, High;  // both within the panel's range
  };
  const FCase Cases[] = {
      {"bloom", &FRenderPostProcess::BloomIntensity, 0.675f, 8.0f},
      {"chromatic aberration", &FRenderPostProcess::ChromaticAberration, 0.5f, 5.0f},
      {"lens flare", &FRenderPostProcess::LensFlareIntensity, 0.5f, 4.0f},
      {"vignette", &FRenderPostProcess::VignetteIntensity, 0.2f, 1.0f},
  };
  const std::vector<FLinearColor> Original = TestImage();
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const auto Run = [&](float Value) {
      std::vector<FLinearColor> Px = Original;
      FRenderPostProcess Settings;
      Settings.*Case.Field = Value;
      ApplyPostProcess(Settings, kW, kH, Px);
      return Px;
    };
    const std::vector<FLinearColor> AtZero = Run(0.0f), AtLow = Run(Case.Low), AtHigh = Run(Case.High);
    // Exact equality holds because neutral settings return before a pixel is touched.
    EXPECT_EQ(AtZero, Original);
    const double Low = MeanDifference(AtLow, Original), High = MeanDifference(AtHigh, Original);
    EXPECT_GT(Low, 1e-4);
    EXPECT_GT(High, Low * 1.5);
    for (size_t I = 0; I < AtHigh.size(); ++I) {
      ASSERT_EQ(AtHigh[I].A, 0.75f) << "alpha is the mask's, not an effect's";
      ASSERT_TRUE(std::isfinite(AtHigh[I].R) && std::isfinite(AtHigh[I].G) && std::isfinite(AtHigh[I].B));
    }
  }
}

TEST(PostProcess, BloomAndFlareLightTheDarkAroundABrightWindowOnly) {
  const std::vector<FLinearColor> Original = TestImage();
  for (const bool bFlare : {false, true}) {
    std::vector<FLinearColor> Px = Original;
    FRenderPostProcess Settings;
    (bFlare ? Settings.LensFlareIntensity : Settings.BloomIntensity) = 4.0f;
    ApplyPostProcess(Settings, kW, kH, Px);
    // Both only add light.
    for (size_t I = 0; I < Px.size(); ++I) ASSERT_GE(Px[I].G, Original[I].G - 1e-6f);
    // Bloom lights the pixels beside the window; the flare lights its mirror image across the centre.
    const int32 X = bFlare ? kW - 118 : 128, Y = bFlare ? kH - 22 : 22;
    // The window's last column is 124, so column 128 is just outside it. The flare pixel (42, 68)
    // has its centre 37.5 left of the middle, and the ghost of scale -1 reads 37.5 to the right,
    // inside the window.
    EXPECT_GT(Px[size_t(Y) * kW + X].G, Original[size_t(Y) * kW + X].G + 0.01f) << (bFlare ? "flare" : "bloom");
  }
  // A picture without bright parts gets no glow at all.
  std::vector<FLinearColor> Dim(size_t(kW) * kH, FLinearColor(0.3f, 0.3f, 0.3f, 1.0f));
  const std::vector<FLinearColor> Before = Dim;
  FRenderPostProcess Settings;
  Settings.BloomIntensity = Settings.LensFlareIntensity = 8.0f;
  ApplyPostProcess(Settings, kW, kH, Dim);
  // 0.3 is below both thresholds, so the layers are black and adding them changes nothing.
  EXPECT_EQ(Dim, Before);
}

TEST(PostProcess, ASunInThePictureGlowsWithoutFloodingIt) {
  std::vector<FLinearColor> Px(size_t(kW) * kH, FLinearColor(0.2f, 0.2f, 0.2f, 1.0f));
  Px[size_t(45) * kW + 80] = {50000.0f, 50000.0f, 50000.0f, 1.0f};
  // BrightPart drops the block holding this infinity; otherwise the blur would carry it, or NaN,
  // into other pixels.
  Px[size_t(10) * kW + 10] = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 1.0f};
  FRenderPostProcess Settings;
  Settings.BloomIntensity = 8.0f, Settings.LensFlareIntensity = 4.0f;
  ApplyPostProcess(Settings, kW, kH, Px);
  // Four columns over is the next pixel of the quarter-size copy, so light has to spread to reach
  // it.
  EXPECT_GT(Px[size_t(45) * kW + 84].G, 0.2f) << "it glows";
  for (size_t I = 0; I < Px.size(); ++I) {
    // The sun pixel itself stays near 50000, far over the limit below.
    if (I == size_t(45) * kW + 80 || I == size_t(10) * kW + 10) continue;
    ASSERT_TRUE(std::isfinite(Px[I].G)) << I;
    // The sun's 4 x 4 block averages about 3125, of which BrightPart keeps 8 before the blur.
    ASSERT_LT(Px[I].G, 5.0f) << I;
  }
}

TEST(PostProcess, VignetteLeavesTheCentreAndDarkensTheCorners) {
  EXPECT_FLOAT_EQ(post::VignetteFactor(1.0f, 0.0f), 1.0f);
  // The factor at the corner is 1 - 0.85 = 0.15.
  EXPECT_LT(post::VignetteFactor(1.0f, 1.0f), 0.3f);
  // About 0.61 against 0.81.
  EXPECT_LT(post::VignetteFactor(1.0f, 0.7f), post::VignetteFactor(0.5f, 0.7f));
  EXPECT_FLOAT_EQ(post::VignetteFactor(0.0f, 1.0f), 1.0f);
}

TEST(PostProcess, ChromaticAberrationKeepsGreenAndTheCentre) {
  std::vector<FLinearColor> Px = TestImage();
  const std::vector<FLinearColor> Original = Px;
  FRenderPostProcess Settings;
  Settings.ChromaticAberration = 5.0f;
  ApplyPostProcess(Settings, kW, kH, Px);
  // Exact, as the pass writes red and blue only.
  for (size_t I = 0; I < Px.size(); ++I) ASSERT_EQ(Px[I].G, Original[I].G);
  // Red and blue part at the bars' edges far from the centre.
  double Moved = 0.0;
  // The first red bar ends at column 9, whose red is now read about one pixel nearer the centre,
  // from grey near 0.125 instead of 0.6.
  for (int32 X = 0; X < 20; ++X) Moved += std::fabs(Px[size_t(45) * kW + X].R - Original[size_t(45) * kW + X].R);
  EXPECT_GT(Moved, 0.1);
}

TEST(PostProcess, MismatchedOrEmptyImagesAreLeftAlone) {
  std::vector<FLinearColor> Px(10, FLinearColor(5, 5, 5, 1));
  FRenderPostProcess Settings;
  Settings.BloomIntensity = Settings.VignetteIntensity = 1.0f;
  // Ten pixels against the 14400 that 160 x 90 asks for.
  ApplyPostProcess(Settings, kW, kH, Px);
  EXPECT_EQ(Px, std::vector<FLinearColor>(10, FLinearColor(5, 5, 5, 1)));
  ApplyPostProcess(Settings, 0, 0, {});
  // Tiny images smaller than the working sizes still work.
  std::vector<FLinearColor> One(1, FLinearColor(4, 4, 4, 1));
  // Downsample never goes below 1 x 1, and the blur clamps its reads to that one pixel.
  ApplyPostProcess(Settings, 1, 1, One);
  EXPECT_TRUE(std::isfinite(One[0].R));
}

TEST(Outline, RingsTheMaskedPartInItsColourAndLeavesTheRest) {
  constexpr int32 W = 20, H = 12;
  std::vector<FLinearColor> Px(size_t(W) * H, FLinearColor(0.2f, 0.2f, 0.2f, 1));
  std::vector<float> Mask(Px.size(), 0.0f);
  for (int32 Y = 4; Y < 8; ++Y)
    for (int32 X = 8; X < 12; ++X) Mask[size_t(Y) * W + X] = 1.0f;
  const std::vector<FLinearColor> Before = Px;
  DrawOutline(W, H, Px, Mask, FLinearColor(0, 1, 0, 1), 2);
  const auto P = [&](int32 X, int32 Y) { return Px[size_t(Y) * W + X]; };
  EXPECT_EQ(P(10, 5), Before[size_t(5) * W + 10]) << "inside the mask stays";
  // The mask starts at column 8, so columns 7 and 6 are 1 and 2 away, while column 5 is 3 away.
  EXPECT_EQ(P(7, 5), FLinearColor(0, 1, 0, 1)) << "next to it is the outline";
  EXPECT_EQ(P(6, 5), FLinearColor(0, 1, 0, 1));
  EXPECT_EQ(P(5, 5), Before[size_t(5) * W + 5]) << "beyond the thickness stays";
  EXPECT_EQ(P(0, 0), Before[0]);
  // Half the alpha blends halfway; a mask of another size draws nothing.
  std::vector<FLinearColor> Half = Before;
  DrawOutline(W, H, Half, Mask, FLinearColor(0, 1, 0, 0.5f), 2);
  // 0.2 + (1 - 0.2) * 0.5 = 0.6.
  EXPECT_NEAR(Half[size_t(5) * W + 7].G, 0.6f, 1e-6f);
  std::vector<FLinearColor> Untouched = Before;
  // The shortened mask has 10 entries for 240 pixels.
  DrawOutline(W, H, Untouched, std::span<const float>(Mask).first(10), FLinearColor(0, 1, 0, 1), 2);
  EXPECT_EQ(Untouched, Before);
}

}  // namespace
}  // namespace kelvo::renderer
