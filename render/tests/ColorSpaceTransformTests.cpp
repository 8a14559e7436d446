/*
 * Checks the output colour spaces from three sides: names mapped to spaces, single colours
 * compared with known results, and a list of pixels changed in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/pipeline/ColorSpaceTransform.h"

namespace {

using namespace kelvo::render;

TEST(ColorSpaceTransform, DestinationNames) {
  struct FCase {
    const char* Name;
    EOutputColorSpace Space;
  };
  // Matching ignores case but not spaces: the trailing space in the last case makes the name
  // unknown, and unknown names, like the empty one, give Linear.
  const FCase Cases[] = {
      {"Output - sRGB", EOutputColorSpace::Srgb},
      {"output - srgb", EOutputColorSpace::Srgb},
      {"Output - Rec.709", EOutputColorSpace::Rec709},
      {"ACES - ACES2065-1", EOutputColorSpace::Aces2065_1},
      {"ACES - ACEScg", EOutputColorSpace::AcesCg},
      {"None", EOutputColorSpace::Linear},
      {"", EOutputColorSpace::Linear},
      {"Output - sRGB ", EOutputColorSpace::Linear},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(OutputColorSpaceFromName(Case.Name), Case.Space) << Case.Name;
}

TEST(ColorSpaceTransform, KnownValuesPerSpace) {
  struct FCase {
    const char* Label;
    EOutputColorSpace Space;
    FLinearColor In;
    FLinearColor Out;
  };
  // The dark values lie on the straight part of each curve: 12.92 * 0.001 = 0.01292 for sRGB and
  // 4.5 * 0.01 = 0.045 for Rec.709. A pure red or green input reads out one column of the ACES
  // matrices, so swapped rows and columns would show.
  const FCase Cases[] = {
      {"sRGB mid grey", EOutputColorSpace::Srgb, {0.2140f, 0.2140f, 0.2140f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.25f}},
      {"sRGB toe", EOutputColorSpace::Srgb, {0.001f, 0.0f, 1.0f, 1}, {0.01292f, 0.0f, 1.0f, 1}},
      {"sRGB negative clamps", EOutputColorSpace::Srgb, {-1.0f, 0, 0, 1}, {0, 0, 0, 1}},
      {"Rec.709 knee", EOutputColorSpace::Rec709, {0.01f, 0.018f, 1.0f, 1}, {0.045f, 0.0810f, 1.0f, 1}},
      {"ACES2065-1 keeps white", EOutputColorSpace::Aces2065_1, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"ACES2065-1 red", EOutputColorSpace::Aces2065_1, {1, 0, 0, 0.5f}, {0.4397f, 0.0898f, 0.0175f, 0.5f}},
      {"ACEScg green", EOutputColorSpace::AcesCg, {0, 1, 0, 1}, {0.3395f, 0.9164f, 0.1096f, 1}},
      {"linear leaves values", EOutputColorSpace::Linear, {2.0f, 0.5f, -0.1f, 1}, {2.0f, 0.5f, -0.1f, 1}},
  };
  for (const FCase& Case : Cases) {
    const FLinearColor Got = ApplyOutputColorSpace(Case.Space, Case.In);
    // The tolerance allows for expected values rounded to about four digits; alpha is compared
    // exactly because it has to pass through untouched.
    EXPECT_NEAR(Got.R, Case.Out.R, 2e-3f) << Case.Label;
    EXPECT_NEAR(Got.G, Case.Out.G, 2e-3f) << Case.Label;
    EXPECT_NEAR(Got.B, Case.Out.B, 2e-3f) << Case.Label;
    EXPECT_EQ(Got.A, Case.Out.A) << Case.Label << ": alpha is never transformed";
  }
}

TEST(ColorSpaceTransform, SpansAreTransformedInPlace) {
  // The second pixel shows that the work goes past the first, and its alpha of 0 that colour is
  // converted without regard to alpha.
  std::vector<FLinearColor> Pixels = {{1, 1, 1, 1}, {0.2140f, 0.2140f, 0.2140f, 0}};
  ApplyOutputColorSpace(EOutputColorSpace::Srgb, Pixels);
  EXPECT_NEAR(Pixels[0].R, 1.0f, 1e-4f);
  EXPECT_NEAR(Pixels[1].G, 0.5f, 1e-3f);
  EXPECT_EQ(Pixels[1].A, 0.0f);
}

}  // namespace
