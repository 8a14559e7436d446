#include "engine/renderer/pathtracer/PathSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/renderer/pathtracer/PathRandom.h"

namespace kelvo::renderer::pathtracer {
namespace {

TEST(PathSampler, TheFirstSobolPointsAreTheKnownOnes) {
  // Dimension 0 is the van der Corput sequence; 1 to 3 follow Joe and Kuo.
  const double Expected[4][4] = {
      {0.0, 0.5, 0.25, 0.75}, {0.0, 0.5, 0.75, 0.25}, {0.0, 0.5, 0.75, 0.25}, {0.0, 0.5, 0.75, 0.25}};
  for (uint32_t D = 0; D < 4; ++D)
    for (uint32_t I = 0; I < 4; ++I)
      EXPECT_DOUBLE_EQ(FPathSampler::Sobol(I, D) / 4294967296.0, Expected[D][I]) << "dimension " << D << " point " << I;
}

// Each pair of dimensions that starts at an even dimension fills every cell of
// an 8x8 grid once in 64 samples, whatever the pixel and seed: the
// scrambling keeps the stratification.
TEST(PathSampler, PairsStayStratifiedForEveryPixelAndSeed) {
  for (const auto& [Pixel, Seed] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {12345, 7}, {99, 42}}) {
    for (const uint32_t First : {0u, 2u, 4u, 6u, 38u}) {
      std::set<int> Cells;
      for (uint32_t Sample = 0; Sample < 64; ++Sample) {
        FPathSampler Sampler(Pixel, Sample, Seed);
        Sampler.SetDimension(First);
        const float X = Sampler.NextFloat();
        const float Y = Sampler.NextFloat();
        ASSERT_GE(X, 0.0f);
        ASSERT_LT(X, 1.0f);
        ASSERT_LT(Y, 1.0f);
        Cells.insert(int(X * 8) * 8 + int(Y * 8));
      }
      EXPECT_EQ(Cells.size(), 64u) << "pixel " << Pixel << " seed " << Seed << " dimensions " << First;
    }
  }
}

TEST(PathSampler, ValuesDependOnlyOnPixelSampleSeedAndDimension) {
  FPathSampler A(5, 9, 3);
  A.SetDimension(17);
  const float First = A.NextFloat();
  FPathSampler B(5, 9, 3);
  for (int I = 0; I < 17; ++I) B.NextFloat();
  EXPECT_EQ(B.NextFloat(), First);
  FPathSampler OtherPixel(6, 9, 3);
  OtherPixel.SetDimension(17);
  FPathSampler OtherSeed(5, 9, 4);
  OtherSeed.SetDimension(17);
  EXPECT_NE(OtherPixel.NextFloat(), First);
  EXPECT_NE(OtherSeed.NextFloat(), First);
}

// A smooth integrand over many pixels: the scrambled sequence's error at
// 64 samples is far below independent random samples'.
TEST(PathSampler, ConvergesFasterThanIndependentRandomNumbers) {
  const auto F = [](float X, float Y) { return std::sin(3.0f * X) * std::exp(Y) + X * Y; };
  const double Exact = (1.0 - std::cos(3.0)) / 3.0 * (std::exp(1.0) - 1.0) + 0.25;
  double SobolSq = 0.0, RandomSq = 0.0;
  constexpr int Pixels = 256, Spp = 64;
  for (uint32_t Pixel = 0; Pixel < Pixels; ++Pixel) {
    double SobolSum = 0.0, RandomSum = 0.0;
    for (uint32_t Sample = 0; Sample < Spp; ++Sample) {
      FPathSampler Sampler(Pixel, Sample, 1);
      Sampler.SetDimension(6);
      const float X = Sampler.NextFloat();
      SobolSum += F(X, Sampler.NextFloat());
      FPathRandom Random(Pixel, Sample, 1);
      const float RX = Random.NextFloat();
      RandomSum += F(RX, Random.NextFloat());
    }
    SobolSq += std::pow(SobolSum / Spp - Exact, 2.0);
    RandomSq += std::pow(RandomSum / Spp - Exact, 2.0);
  }
  const double SobolRmse = std::sqrt(SobolSq / Pixels), RandomRmse = std::sqrt(RandomSq / Pixels);
  EXPECT_LT(SobolRmse, RandomRmse / 4.0) << "Sobol " << SobolRmse << " random " << RandomRmse;
}

}  // namespace
}  // namespace kelvo::renderer::pathtracer
