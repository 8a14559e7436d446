/*
 * Checks the equirect mapping on its own first, then lookups built on small images painted by
 * column, so that a wrong axis, turn or wrap shows up as a wrong colour. MakeEnv paints those
 * images from a function of the pixel's coordinates. Every expected value follows from U = 0.5
 * facing +X, U growing towards +Y and V running from +Z down to -Z.
 */
#include "engine/renderer/Environment.h"

#include <gtest/gtest.h>

#include <numbers>

namespace kelvo::renderer {
namespace {

FRenderEnvironment MakeEnv(int32 W, int32 H, auto&& Fn) {
  auto Px = std::make_shared<std::vector<FLinearColor>>(size_t(W) * H);
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) (*Px)[size_t(Y) * W + X] = Fn(X, Y);
  FRenderEnvironment Env;
  Env.Width = W;
  Env.Height = H;
  Env.Pixels = Px;
  return Env;
}

TEST(EnvironmentMapping, NamedDirections) {
  struct Case {
    float U, V;
    FVec3f Dir;
  } Cases[] = {
      {0.5f, 0.0f, {0, 0, 1}},  {0.5f, 1.0f, {0, 0, -1}},  {0.5f, 0.5f, {1, 0, 0}},
      {0.75f, 0.5f, {0, 1, 0}}, {0.25f, 0.5f, {0, -1, 0}}, {0.0f, 0.5f, {-1, 0, 0}},
  };
  for (const Case& C : Cases) {
    const FVec3f D = EquirectToDirection(C.U, C.V);
    EXPECT_NEAR(D.X, C.Dir.X, 1e-5f) << C.U << "," << C.V;
    EXPECT_NEAR(D.Y, C.Dir.Y, 1e-5f) << C.U << "," << C.V;
    EXPECT_NEAR(D.Z, C.Dir.Z, 1e-5f) << C.U << "," << C.V;
  }
}

TEST(EnvironmentMapping, RoundTripsAndDegenerateInput) {
  // Stays off U = 0 and 1, which are one direction, and off the poles, where every U meets;
  // neither could round-trip.
  for (float U = 0.01f; U < 1.0f; U += 0.07f)
    for (float V = 0.02f; V < 1.0f; V += 0.09f) {
      const FVec2f UV = DirectionToEquirect(EquirectToDirection(U, V));
      EXPECT_NEAR(UV.X, U, 1e-4f);
      EXPECT_NEAR(UV.Y, V, 1e-4f);
    }
  // A zero vector has no direction; only V is pinned down, to the top row.
  const FVec2f Zero = DirectionToEquirect({0, 0, 0});
  EXPECT_FLOAT_EQ(Zero.Y, 0.0f);
  // Not-normalised input gives the same answer.
  const FVec2f Long = DirectionToEquirect({10, 10, 0});
  // 45 degrees from +X towards +Y is an eighth of a turn: 0.5 + 0.125.
  EXPECT_NEAR(Long.X, 0.625f, 1e-5f);
  EXPECT_NEAR(Long.Y, 0.5f, 1e-5f);
}

TEST(EnvironmentSampling, RotationAndIntensity) {
  // Red column at U = 0.5 (+X), green column at U = 0.75 (+Y).
  FRenderEnvironment Env = MakeEnv(64, 32, [](int32 X, int32) {
    // U = 0.5 falls on the border between columns 31 and 32, so both are painted; with one,
    // filtering would halve the red.
    if (X == 32 || X == 31) return FLinearColor(1, 0, 0);
    if (X == 48 || X == 47) return FLinearColor(0, 1, 0);
    return FLinearColor(0, 0, 0);
  });
  EXPECT_GT(SampleEnvironment(Env, {1, 0, 0}).R, 0.9f);
  Env.RotationDegrees = 90.0f;  // what was at +X now shows at +Y
  Env.Intensity = 2.0f;
  const FLinearColor AtY = SampleEnvironment(Env, {0, 1, 0});
  EXPECT_NEAR(AtY.R, 2.0f, 0.05f);
  EXPECT_NEAR(AtY.G, 0.0f, 0.05f);
  // ... and what was at +Y turned on to -X.
  EXPECT_NEAR(SampleEnvironment(Env, {-1, 0, 0}).G, 2.0f, 0.05f);
  // +X now shows what was at -Y, which is black.
  EXPECT_NEAR(SampleEnvironment(Env, {1, 0, 0}).G, 0.0f, 0.05f);
  const FRenderEnvironment Empty;
  EXPECT_EQ(SampleEnvironment(Empty, {1, 0, 0}), FLinearColor(0, 0, 0, 1));
}

TEST(EnvironmentSampling, BilinearWrapsAcrossTheSeam) {
  FRenderEnvironment Env =
      MakeEnv(4, 2, [](int32 X, int32) { return X == 0 ? FLinearColor(1, 1, 1) : FLinearColor(0, 0, 0); });
  // Exactly on the seam: half of the first column, half of the last.
  EXPECT_NEAR(SampleEquirectBilinear(Env, 0.0f, 0.5f).R, 0.5f, 1e-5f);
  EXPECT_NEAR(SampleEquirectBilinear(Env, 1.0f, 0.5f).R, 0.5f, 1e-5f);
  // Column 0 of 4 has its centre at U = 0.125, so no neighbour mixes in.
  EXPECT_NEAR(SampleEquirectBilinear(Env, 0.125f, 0.0f).R, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace kelvo::renderer
