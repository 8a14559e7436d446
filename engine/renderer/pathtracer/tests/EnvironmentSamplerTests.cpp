/*
 * Checks that directions drawn from an environment image, their densities and their radiance agree
 * with one another. MakeEnvironment builds seeded images, and two parameterised tests run on each
 * size and rotation: one compares successful samples with fresh lookups in the same direction, the
 * other compares importance sampling with a uniform estimate of the same integral. The remaining
 * tests cover the cache, the grid size, a single lit pixel and environments that offer nothing to
 * sample.
 */
#include "engine/renderer/pathtracer/EnvironmentSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/renderer/Environment.h"
#include "engine/renderer/pathtracer/PathRandom.h"

namespace kelvo::renderer::pathtracer {
namespace {

// The same seed gives the same image, so a failure repeats. Green and blue are fixed fractions of
// red, which lets the tests compare red alone: a bright pixel is {50, 25, 12.5}.
FRenderEnvironment MakeEnvironment(int32 W, int32 H, float RotationDegrees, uint32 Seed) {
  FRenderEnvironment Env;
  Env.Width = W;
  Env.Height = H;
  Env.RotationDegrees = RotationDegrees;
  Env.Intensity = 2.0f;
  auto Pixels = std::make_shared<std::vector<FLinearColor>>();
  FPathRandom Random(Seed, 0, 0);
  for (int32 I = 0; I < W * H; ++I) {
    const float V = Random.NextFloat();
    // A few very bright pixels among dim ones, like a sun in a sky.
    const float L = V > 0.97f ? 50.0f : V;
    Pixels->push_back({L, 0.5f * L, 0.25f * L, 1.0f});
  }
  Env.Pixels = Pixels;
  return Env;
}

struct FEnvCase {
  int32 Width, Height;
  float RotationDegrees;
};

class EnvironmentSamplerCases : public ::testing::TestWithParam<FEnvCase> {};

TEST_P(EnvironmentSamplerCases, SampledPdfAndRadianceMatchTheLookups) {
  const FEnvCase Case = GetParam();
  const FRenderEnvironment Env = MakeEnvironment(Case.Width, Case.Height, Case.RotationDegrees, 7);
  const FEnvironmentSampler Sampler(Env);
  ASSERT_TRUE(Sampler.CanSample());
  const FEnvironmentDistribution Grid(Env);
  const float GridW = float(Grid.GetWidth()), GridH = float(Grid.GetHeight());
  FPathRandom Random(1, 1, 1);
  for (int32 I = 0; I < 2000; ++I) {
    FEnvironmentSample S;
    if (!Sampler.Sample(Random.NextFloat(), Random.NextFloat(), S)) continue;
    EXPECT_NEAR(Length(S.Direction), 1.0f, 1e-4f);
    // Away from cell borders the lookup lands in the sampled cell. Next to
    // the poles sin(theta) of the round trip through acos is too coarse.
    const float Pdf = Sampler.Pdf(S.Direction);
    const FVec2f UV = DirectionToEquirect(EnvironmentLocalDirection(Env, S.Direction));
    if (UV.Y > 0.01f && UV.Y < 0.99f && std::fabs(Pdf - S.Pdf) > 1e-3f * S.Pdf) {
      // Fx and Fy are the position inside a grid cell, from 0 to 1. A differing density is
      // accepted only within Edge of a border, where rounding can move the lookup into the next
      // cell. Edge grows with the grid because the same error in UV covers more of a narrower
      // cell: 0.001 at 64 columns, 0.002 at 128.
      const float Fx = UV.X * GridW - std::floor(UV.X * GridW);
      const float Fy = UV.Y * GridH - std::floor(UV.Y * GridH);
      const float Edge = 1e-3f * std::max(1.0f, GridW / 64.0f);
      EXPECT_TRUE(Fx < Edge || Fx > 1 - Edge || Fy < Edge || Fy > 1 - Edge) << "sample " << I;
    }
    const FRgb L = Sampler.Radiance(S.Direction);
    EXPECT_NEAR(L.R, S.Radiance.R, 1e-4f * std::max(1.0f, L.R));
  }
}

TEST_P(EnvironmentSamplerCases, ImportanceSamplingEstimatesTheIrradianceIntegral) {
  const FEnvCase Case = GetParam();
  const FRenderEnvironment Env = MakeEnvironment(Case.Width, Case.Height, Case.RotationDegrees, 11);
  const FEnvironmentSampler Sampler(Env);
  // Reference: the radiance integrated over the sphere by uniform directions.
  FPathRandom Random(2, 2, 2);
  constexpr int32 N = 200000;
  double Uniform = 0.0, Importance = 0.0;
  for (int32 I = 0; I < N; ++I) {
    // A uniform Z and a uniform angle spread directions evenly over the sphere with density 1 / (4
    // pi), hence the factor 4 pi on each radiance. The clamp keeps rounding from putting a
    // negative number under the root.
    const float Z = 2.0f * Random.NextFloat() - 1.0f;
    const float Phi = 2.0f * Pi * Random.NextFloat();
    const float R = std::sqrt(std::max(0.0f, 1.0f - Z * Z));
    Uniform += Sampler.Radiance({R * std::cos(Phi), R * std::sin(Phi), Z}).R * 4.0 * Pi;
    FEnvironmentSample S;
    // A failed draw adds zero but still counts in N, so the mean stays an estimate of the whole
    // integral.
    if (Sampler.Sample(Random.NextFloat(), Random.NextFloat(), S)) Importance += S.Radiance.R / S.Pdf;
  }
  EXPECT_NEAR(Importance / N, Uniform / N, 0.02 * Uniform / N);
}

// The last case is wider than the distribution's grid: its pixels are binned.
INSTANTIATE_TEST_SUITE_P(Environments, EnvironmentSamplerCases,
                         ::testing::Values(FEnvCase{64, 32, 0.0f}, FEnvCase{64, 32, 90.0f}, FEnvCase{64, 32, -37.5f},
                                           FEnvCase{2100, 200, 15.0f}));

TEST(EnvironmentSampler, DistributionsAreKeptForTheSameImage) {
  const FRenderEnvironment Env = MakeEnvironment(16, 8, 0.0f, 3);
  const FEnvironmentDistributionCache Cache;
  const auto First = Cache.Get(Env);
  EXPECT_EQ(Cache.Get(Env), First);
  // Same size and settings, other pixels: matching dimensions alone must not count as a cache hit.
  const FRenderEnvironment Other = MakeEnvironment(16, 8, 0.0f, 4);
  EXPECT_NE(Cache.Get(Other), First);
  EXPECT_EQ(FEnvironmentDistribution(Env).GetWidth(), 16);
  // 1030 rows are expected to be reduced to MaxHeight, while the 16 columns above are kept as they
  // are.
  EXPECT_EQ(FEnvironmentDistribution(MakeEnvironment(2100, 1030, 0.0f, 5)).GetHeight(),
            FEnvironmentDistribution::MaxHeight);
}

TEST(EnvironmentSampler, AllSamplesGoToTheOnlyLitPixel) {
  FRenderEnvironment Env;
  Env.Width = 16;
  Env.Height = 8;
  auto Pixels = std::make_shared<std::vector<FLinearColor>>(128, FLinearColor(0, 0, 0, 1));
  (*Pixels)[3 * 16 + 12] = {5, 5, 5, 1};
  Env.Pixels = Pixels;
  const FEnvironmentSampler Sampler(Env);
  ASSERT_TRUE(Sampler.CanSample());
  FPathRandom Random(3, 3, 3);
  for (int32 I = 0; I < 500; ++I) {
    FEnvironmentSample S;
    ASSERT_TRUE(Sampler.Sample(Random.NextFloat(), Random.NextFloat(), S));
    const FVec2f UV = DirectionToEquirect(S.Direction);
    // Column 12 of 16 and row 3 of 8 span UV.X from 0.75 to 0.8125 and UV.Y from 0.375 to 0.5.
    EXPECT_EQ(int32(UV.X * 16.0f), 12);
    EXPECT_EQ(int32(UV.Y * 8.0f), 3);
  }
  // UV (0.1, 0.5) falls in column 1 of row 4, which is black.
  EXPECT_EQ(Sampler.Pdf(EquirectToDirection(0.1f, 0.5f)), 0.0f);
}

TEST(EnvironmentSampler, NothingToSampleInABlackOrInvalidEnvironment) {
  FRenderEnvironment Black;
  Black.Width = 4;
  Black.Height = 2;
  Black.Pixels = std::make_shared<const std::vector<FLinearColor>>(8, FLinearColor(0, 0, 0, 1));
  FRenderEnvironment WrongSize = Black;
  // 5 x 2 would need 10 pixels, but the buffer holds 8.
  WrongSize.Width = 5;
  for (const FRenderEnvironment& Env : {Black, WrongSize, FRenderEnvironment{}}) {
    const FEnvironmentSampler Sampler(Env);
    EXPECT_FALSE(Sampler.CanSample());
    FEnvironmentSample S;
    EXPECT_FALSE(Sampler.Sample(0.5f, 0.5f, S));
    EXPECT_EQ(Sampler.Pdf({1, 0, 0}), 0.0f);
    EXPECT_TRUE(Sampler.Radiance({1, 0, 0}).IsBlack());
  }
}

}  // namespace
}  // namespace kelvo::renderer::pathtracer
