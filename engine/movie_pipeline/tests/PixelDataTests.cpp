/*
 * Checks the pixel path from half floats to final images without starting an engine. The
 * half-float tests pin down encoding and rounding, which the later tests depend on because both
 * the quantizer's input and the accumulator's result are half-float colours. The accumulator tests
 * follow one order of calls: Reset with a size, AddSample for images of that size, then Resolve
 * for the average.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Float16.h"
#include "engine/movie_pipeline/ImagePixelData.h"
#include "engine/movie_pipeline/MoviePipelineSampleAccumulator.h"

namespace {

// A half has 10 fraction bits, so values just above 1 are 1/1024 apart. 1 + 1/2048 lies midway
// between 0x3C00 and 0x3C01 and goes to the even 0x3C00; 1 + 3/2048 lies between 0x3C01 and 0x3C02
// and goes up. 65520 is midway between the largest finite half, 65504, and 65536.
TEST(Float16, ConvertsExactValuesExactlyAndRoundsToNearestEven) {
  struct FCase {
    float In;
    uint16 Bits;
  } const cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},
      {65520.0f, 0x7C00},  // rounds up into infinity
      {1e6f, 0x7C00},
      {-1e6f, 0xFC00},
      {5.9604645e-8f, 0x0001},          // smallest subnormal
      {6.1035156e-5f, 0x0400},          // smallest normal
      {1.0f + 1.0f / 2048.0f, 0x3C00},  // halfway: ties to even (down)
      {1.0f + 3.0f / 2048.0f, 0x3C02},  // halfway: ties to even (up)
      {2.0e-8f, 0x0000},                // below half the smallest subnormal
  };
  for (const FCase& c : cases) EXPECT_EQ(FFloat16(c.In).Encoded, c.Bits) << c.In;
  // NaN has many encodings and compares unequal to itself, so the class of the value is tested
  // instead of its bits.
  EXPECT_TRUE(std::isnan(float(FFloat16(std::numeric_limits<float>::quiet_NaN()))));
  EXPECT_TRUE(std::isinf(float(FFloat16(std::numeric_limits<float>::infinity()))));
}

TEST(Float16, EveryFiniteHalfSurvivesTheRoundTrip) {
  // The counter is 32 bits wide because a 16-bit one would wrap to 0 before reaching 0x10000.
  // Comparing bits rather than floats also catches a lost sign on negative zero.
  for (uint32 bits = 0; bits < 0x10000; ++bits) {
    if ((bits & 0x7C00) == 0x7C00) continue;  // infinities and NaNs
    const float value = FFloat16::ToFloat(static_cast<uint16>(bits));
    ASSERT_EQ(FFloat16::FromFloat(value), bits) << std::hex << bits;
  }
}

TEST(QuantizeImagePixelData, AppliesTheSrgbCurveToColourOnlyWhenAsked) {
  const std::vector<FFloat16Color> pixels = {FFloat16Color(FLinearColor(0.0f, 0.5f, 1.0f, 0.5f)),
                                             FFloat16Color(FLinearColor(2.0f, -1.0f, 0.0f, 1.0f))};
  const TImagePixelData<FFloat16Color> data(FIntPoint(2, 1), pixels);
  const auto srgb = kelvo::movie_pipeline::QuantizeImagePixelDataToBitDepth(data, 8, nullptr, true);
  const auto linear = kelvo::movie_pipeline::QuantizeImagePixelDataToBitDepth(data, 8, nullptr, false);
  ASSERT_NE(srgb, nullptr);
  ASSERT_NE(linear, nullptr);
  const auto& s = static_cast<const TImagePixelData<FColor>&>(*srgb).Pixels;
  const auto& l = static_cast<const TImagePixelData<FColor>&>(*linear).Pixels;
  // The sRGB curve takes 0.5 to about 0.7354, and 0.7354 * 255 rounds to 188. Without the curve,
  // as for alpha, 0.5 * 255 = 127.5 rounds to 128.
  EXPECT_EQ(s[0], FColor(0, 188, 255, 128)) << "alpha stays linear";
  EXPECT_EQ(l[0], FColor(0, 128, 255, 128));
  EXPECT_EQ(s[1], FColor(255, 0, 0, 255)) << "clamped";
  EXPECT_EQ(kelvo::movie_pipeline::QuantizeImagePixelDataToBitDepth(data, 16), nullptr) << "only 8 bits";
  // Three pixels are declared but two supplied; the mismatch must give null.
  const TImagePixelData<FFloat16Color> malformed(FIntPoint(3, 1), pixels);
  EXPECT_EQ(kelvo::movie_pipeline::QuantizeImagePixelDataToBitDepth(malformed, 8), nullptr);
}

// A uniform 2x1 image. ShadowOpacity is left unset, so a test that wants a shadow fills it in
// itself.
kelvo::renderer::FRenderedImage Image(FLinearColor color, float coverage) {
  kelvo::renderer::FRenderedImage image;
  image.Width = 2;
  image.Height = 1;
  image.Pixels.assign(2, color);
  image.LayerCoverage.assign(2, coverage);
  return image;
}

TEST(SampleAccumulator, AveragesSamplesWithTheChosenAlpha) {
  FMoviePipelineSampleAccumulator accumulator;
  accumulator.Reset(FIntPoint(2, 1));
  EXPECT_TRUE(accumulator.AddSample(Image({1, 0, 0, 1}, 1.0f), EMoviePipelineAlphaSource::LayerCoverage));
  EXPECT_TRUE(accumulator.AddSample(Image({0, 0, 1, 1}, 0.0f), EMoviePipelineAlphaSource::LayerCoverage));
  kelvo::renderer::FRenderedImage wrong = Image({1, 1, 1, 1}, 1.0f);
  wrong.Width = 1;
  // A rejected sample must leave the sum and the count alone: the average below still divides by
  // 2. Alpha is (1 + 0) / 2 = 0.5 from the coverage, although both images have alpha 1.
  EXPECT_FALSE(accumulator.AddSample(wrong, EMoviePipelineAlphaSource::Opaque)) << "size mismatch";
  EXPECT_EQ(accumulator.GetNumSamples(), 2);
  const std::vector<FFloat16Color> resolved = accumulator.Resolve();
  ASSERT_EQ(resolved.size(), 2u);
  EXPECT_EQ(resolved[0].GetFloats(), FLinearColor(0.5f, 0.0f, 0.5f, 0.5f));

  accumulator.Reset(FIntPoint(2, 1));
  EXPECT_EQ(accumulator.Resolve()[0].GetFloats(), FLinearColor(0, 0, 0, 0)) << "no samples: transparent black";
  accumulator.AddSample(Image({1, 1, 1, 0.25f}, 0.0f), EMoviePipelineAlphaSource::Opaque);
  // Neither the image's alpha of 0.25 nor its coverage of 0 may show through when the source is
  // Opaque.
  EXPECT_EQ(accumulator.Resolve()[0].GetFloats().A, 1.0f);
  accumulator.Reset(FIntPoint(2, 1));
  accumulator.AddSample(Image({1, 1, 1, 0.25f}, 0.0f), EMoviePipelineAlphaSource::ImageAlpha);
  EXPECT_EQ(accumulator.Resolve()[0].GetFloats().A, 0.25f);
}

// A layer that keeps the ground's shadow: uncovered ground becomes black of
// the shadow's opacity, the covered part keeps its colour.
TEST(SampleAccumulator, ALayerWithTheShadowAddsItAsBlackOverWhatTheLayerLeaves) {
  struct FCase {
    float Coverage, Shadow;
    FLinearColor Expected;  // colour and alpha
  };
  // The expected values follow alpha = coverage + (1 - coverage) * shadow and colour = image
  // colour * coverage / alpha. In the last row alpha is 0.5 + 0.5 * 0.5 = 0.75 and colour 0.8 *
  // 0.5 / 0.75 = 0.8 / 1.5. The open-ground row has alpha 0, where that division is impossible,
  // and keeps the image's colour.
  const FCase Cases[] = {
      {0.0f, 0.5f, {0, 0, 0, 0.5f}},           // ground in half shadow
      {0.0f, 0.0f, {0.8f, 0.8f, 0.8f, 0.0f}},  // open ground: transparent
      {1.0f, 0.7f, {0.8f, 0.8f, 0.8f, 1.0f}},  // the model hides the shadow
      {0.5f, 0.5f, {0.8f / 1.5f, 0.8f / 1.5f, 0.8f / 1.5f, 0.75f}},
  };
  for (const FCase& C : Cases) {
    FMoviePipelineSampleAccumulator accumulator;
    accumulator.Reset(FIntPoint(2, 1));
    kelvo::renderer::FRenderedImage image = Image({0.8f, 0.8f, 0.8f, 1}, C.Coverage);
    image.ShadowOpacity.assign(2, C.Shadow);
    ASSERT_TRUE(accumulator.AddSample(image, EMoviePipelineAlphaSource::LayerCoverage));
    const FLinearColor Got = accumulator.Resolve()[1].GetFloats();
    // The tolerance leaves room for half-float rounding. Red stands for the three equal colour
    // channels.
    EXPECT_NEAR(Got.R, C.Expected.R, 2e-3f) << C.Coverage << " " << C.Shadow;
    EXPECT_NEAR(Got.A, C.Expected.A, 2e-3f) << C.Coverage << " " << C.Shadow;
  }
}

}  // namespace
