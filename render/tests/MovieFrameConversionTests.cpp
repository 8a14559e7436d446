/*
 * Checks the conversion of half-float pixels to 8-bit ones, first for single bit patterns and then
 * for a whole frame, where a flag selects the sRGB curve or linear bytes for colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/pipeline/MovieFrameConversion.h"

namespace {

using kelvo::render::ConvertHalfFrameToBgra8;
using kelvo::render::LinearByteOfHalf;
using kelvo::render::SrgbByteOfHalf;

struct FHalfCase {
  const char* Label;
  uint16_t Pattern;
  uint8_t Srgb;
  uint8_t Linear;
};

TEST(MovieFrameConversion, HalfFloatPatternsBecomeTheExpectedBytes) {
  // 0x3800 is 0.5: 0.5 * 255 = 127.5 rounds up to 128, while the sRGB curve lifts it to 188.
  // Values above one clamp to 255 and negative ones to 0. A positive NaN gives 255 through sRGB
  // but 0 in linear.
  const FHalfCase Cases[] = {
      {"zero", 0x0000, 0, 0},           {"one", 0x3C00, 255, 255},           {"just below one", 0x3BFF, 255, 255},
      {"two", 0x4000, 255, 255},        {"infinity", 0x7C00, 255, 255},      {"NaN", 0x7E00, 255, 0},
      {"negative one", 0xBC00, 0, 0},   {"negative infinity", 0xFC00, 0, 0}, {"negative NaN", 0xFE00, 0, 0},
      {"negative zero", 0x8000, 0, 0},  {"a subnormal", 0x0200, 0, 0},       {"one half", 0x3800, 188, 128},
      {"one quarter", 0x3400, 137, 64},
  };
  for (const FHalfCase& Case : Cases) {
    EXPECT_EQ(SrgbByteOfHalf(Case.Pattern), Case.Srgb) << Case.Label;
    EXPECT_EQ(LinearByteOfHalf(Case.Pattern), Case.Linear) << Case.Label;
  }
}

TEST(MovieFrameConversion, AFrameGoesOutAsBgraWithLinearAlpha) {
  FFloat16Color Pixel(FLinearColor(0.5f, 1.0f, -1.0f, 0.5f));
  const std::vector<FFloat16Color> Frame = {Pixel, FFloat16Color(FLinearColor(0, 0, 0, 0))};
  const std::vector<FColor> Srgb = ConvertHalfFrameToBgra8(Frame, true);
  ASSERT_EQ(Srgb.size(), 2u);
  EXPECT_EQ(Srgb[0], FColor(188, 255, 0, 128));
  EXPECT_EQ(Srgb[1], FColor(0, 0, 0, 0));
  // FColor keeps blue first in memory, as the encoder reads it.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(Srgb.data())[0], 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(Srgb.data())[2], 188);
  // Without the curve red falls from 188 to 128, while alpha stays at 128.
  const std::vector<FColor> Linear = ConvertHalfFrameToBgra8(Frame, false);
  EXPECT_EQ(Linear[0], FColor(128, 255, 0, 128));
}

}  // namespace
