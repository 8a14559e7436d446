/*
 * Checks a surface BSDF by Monte Carlo averages and by closed-form optics. The parameterised suite
 * compares the mean weight from Sample with an integral of Eval, and the white metal test compares
 * that mean with one. The remaining tests hold results against values known in advance. The shared
 * frame has its normal along +Z and view directions lie in the XZ plane, so angles under 90
 * degrees are above the surface and larger ones below it.
 */
#include "engine/renderer/pathtracer/SurfaceBsdf.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Types.h"
#include "engine/renderer/pathtracer/PathRandom.h"

namespace kelvo::renderer::pathtracer {
namespace {

const FFrame ZUp = FFrame::FromNormal({0, 0, 1});

// Measures from +Z towards +X: 0 degrees is the normal itself, and 120 degrees has Z = cos(120) =
// -0.5, below the surface.
FVec3f FromAngle(float ThetaDegrees) {
  const float T = ThetaDegrees * Pi / 180.0f;
  return {std::sin(T), 0.0f, std::cos(T)};
}

struct FLobeCase {
  const char* Name;
  FSurfaceParams Params;
  float ViewDegrees;
};

class SurfaceBsdfLobes : public ::testing::TestWithParam<FLobeCase> {};

// Sampling and evaluation must describe the same BSDF: the mean sample
// weight (importance sampled) equals the reflectance integrated by uniform
// hemisphere sampling of Eval, and the pdf integrates to at most one.
TEST_P(SurfaceBsdfLobes, SampleWeightsMatchTheIntegralOfEval) {
  const FLobeCase& Case = GetParam();
  const FSurfaceBsdf Bsdf(Case.Params, ZUp, {0, 0, 1});
  const FVec3f Wo = FromAngle(Case.ViewDegrees);
  constexpr int32 N = 400000;

  FPathRandom Random(1, 2, 3);
  double Sampled = 0.0;
  for (int32 I = 0; I < N; ++I) {
    FBsdfSample S;
    // A draw that yields no direction adds zero but still counts in N, so the mean is the
    // reflectance and not an average over successful draws.
    if (Bsdf.Sample(Wo, Random.NextFloat(), Random.NextFloat(), Random.NextFloat(), S)) {
      Sampled += S.Weight.Luminance();
    }
  }
  double Integrated = 0.0, PdfIntegral = 0.0;
  for (int32 I = 0; I < N; ++I) {
    // A uniform Z with a uniform Phi spreads directions evenly over the hemisphere's solid angle.
    // The density is 1 / (2 Pi), hence the factor 2 Pi on both sums. No cosine is multiplied in,
    // so the comparison needs Eval to include it.
    const float Z = Random.NextFloat();
    const float Phi = 2.0f * Pi * Random.NextFloat();
    const float R = std::sqrt(std::max(0.0f, 1.0f - Z * Z));
    float Pdf = 0.0f;
    const FRgb F = Bsdf.Eval(Wo, {R * std::cos(Phi), R * std::sin(Phi), Z}, Pdf);
    Integrated += F.Luminance() * 2.0 * Pi;
    PdfIntegral += Pdf * 2.0 * Pi;
  }
  Sampled /= N;
  Integrated /= N;
  PdfIntegral /= N;
  // The absolute term keeps the bound usable for dark lobes; an integral of 0.7 allows 0.021 +
  // 0.002 = 0.023.
  EXPECT_NEAR(Sampled, Integrated, 0.03 * Integrated + 2e-3) << Case.Name;
  EXPECT_LE(PdfIntegral, 1.03) << Case.Name;
  EXPECT_GT(PdfIntegral, 0.5) << Case.Name;
}

FSurfaceParams Lobes(float Diffuse, float F0, float Roughness) {
  FSurfaceParams P;
  P.DiffuseColor = {Diffuse, Diffuse, Diffuse};
  P.SpecularF0 = {F0, F0, F0};
  P.Roughness = Roughness;
  return P;
}

INSTANTIATE_TEST_SUITE_P(Lobes, SurfaceBsdfLobes,
                         ::testing::Values(FLobeCase{"Lambert", Lobes(0.7f, 0.0f, 1.0f), 30.0f},
                                           FLobeCase{"PlasticRough", Lobes(0.5f, 0.04f, 0.7f), 45.0f},
                                           FLobeCase{"PlasticGlossy", Lobes(0.5f, 0.04f, 0.3f), 10.0f},
                                           FLobeCase{"MetalRough", Lobes(0.0f, 0.9f, 0.6f), 60.0f},
                                           FLobeCase{"MetalGlossy", Lobes(0.0f, 0.95f, 0.35f), 20.0f}));

// A white metal whose lobe is boosted by the energy single scattering
// misses reflects everything it receives (3%), at any roughness and angle.
TEST(SurfaceBsdf, BoostedWhiteMetalConservesEnergy) {
  EXPECT_NEAR(GgxDirectionalAlbedo(1.0f, 0.0f), 1.0f, 0.01f);
  EXPECT_LT(GgxDirectionalAlbedo(0.5f, 1.0f), GgxDirectionalAlbedo(0.5f, 0.5f));
  for (const float Roughness : {0.2f, 0.5f, 0.8f, 1.0f})
    for (const float View : {10.0f, 45.0f, 75.0f}) {
      FSurfaceParams P = Lobes(0.0f, 1.0f, Roughness);
      // An albedo of 0.8 gives a boost of 1.25, which brings the mean weight back to 1. The albedo
      // depends on the view angle, so each angle needs its own BSDF.
      const float Boost = 1.0f / GgxDirectionalAlbedo(std::cos(View * Pi / 180.0f), Roughness);
      P.SpecularBoost = {Boost, Boost, Boost};
      const FSurfaceBsdf Bsdf(P, ZUp, {0, 0, 1});
      FPathRandom Random(7, 8, 9);
      double Sum = 0.0;
      constexpr int32 N = 100000;
      for (int32 I = 0; I < N; ++I) {
        FBsdfSample S;
        if (Bsdf.Sample(FromAngle(View), Random.NextFloat(), Random.NextFloat(), Random.NextFloat(), S))
          Sum += S.Weight.R;
      }
      EXPECT_NEAR(Sum / N, 1.0, 0.03) << "roughness " << Roughness << " at " << View << " degrees";
    }
}

TEST(SurfaceBsdf, LambertReflectsItsAlbedo) {
  const FSurfaceBsdf Bsdf(Lobes(0.6f, 0.0f, 1.0f), ZUp, {0, 0, 1});
  FPathRandom Random(4, 5, 6);
  double Sum = 0.0;
  constexpr int32 N = 20000;
  for (int32 I = 0; I < N; ++I) {
    FBsdfSample S;
    // Each draw has to succeed: a single miss would move the mean by only 0.6 / 20000 = 3e-5, too
    // little for the tolerance below to notice.
    ASSERT_TRUE(Bsdf.Sample(FromAngle(40.0f), Random.NextFloat(), Random.NextFloat(), Random.NextFloat(), S));
    Sum += S.Weight.G;
  }
  // Cosine sampling of a Lambert lobe has a constant weight.
  EXPECT_NEAR(Sum / N, 0.6, 1e-4);
}

TEST(SurfaceBsdf, NothingIsReflectedBelowTheSurface) {
  const FSurfaceBsdf Bsdf(Lobes(0.5f, 0.5f, 0.5f), ZUp, {0, 0, 1});
  // Starts at one so that the zero check proves Eval wrote the pdf.
  float Pdf = 1.0f;
  EXPECT_TRUE(Bsdf.Eval(FromAngle(30.0f), FromAngle(120.0f), Pdf).IsBlack());
  EXPECT_EQ(Pdf, 0.0f);
  FBsdfSample S;
  EXPECT_FALSE(Bsdf.Sample(FromAngle(120.0f), 0.3f, 0.3f, 0.3f, S));
}

TEST(SurfaceBsdf, DielectricFollowsFresnelAndSnell) {
  // ((1.5 - 1) / (1.5 + 1))^2 = 0.04.
  EXPECT_NEAR(FresnelDielectric(1.0f, 1.5f), 0.04f, 1e-4f);
  // Total internal reflection from inside glass beyond the critical angle (41.8 degrees).
  EXPECT_EQ(FresnelDielectric(std::cos(50.0f * Pi / 180.0f), 1.0f / 1.5f), 1.0f);
  // At 30 degrees 1.5 * sin(30) = 0.75 stays below one, so a refracted ray exists.
  EXPECT_LT(FresnelDielectric(std::cos(30.0f * Pi / 180.0f), 1.0f / 1.5f), 1.0f);

  FSurfaceParams Glass;
  Glass.bDielectric = true;
  Glass.Ior = 1.5f;
  const FSurfaceBsdf Bsdf(Glass, ZUp, {0, 0, 1});
  EXPECT_FALSE(Bsdf.HasSmoothLobes());
  const FVec3f Wo = FromAngle(45.0f);
  FBsdfSample S;
  // The first random number chooses the event: 0.99 lies above the reflectance of about 0.05 at 45
  // degrees and refracts, while 0 further down reflects.
  ASSERT_TRUE(Bsdf.Sample(Wo, 0.99f, 0.0f, 0.0f, S));
  ASSERT_TRUE(S.bTransmission);
  EXPECT_TRUE(S.bDelta);
  // sin(theta_t) = sin(45) / 1.5, leaving on the far side.
  EXPECT_LT(S.Wi.Z, 0.0f);
  EXPECT_NEAR(std::sqrt(S.Wi.X * S.Wi.X + S.Wi.Y * S.Wi.Y), std::sin(45.0f * Pi / 180.0f) / 1.5f, 1e-5f);
  // Wo points back to the viewer on the +X side, so the refracted ray carries on towards -X.
  EXPECT_LT(S.Wi.X, 0.0f);

  ASSERT_TRUE(Bsdf.Sample(Wo, 0.0f, 0.0f, 0.0f, S));
  EXPECT_FALSE(S.bTransmission);
  EXPECT_NEAR(S.Wi.X, -Wo.X, 1e-6f);
  EXPECT_NEAR(S.Wi.Z, Wo.Z, 1e-6f);

  // From inside, the ray bends away from the normal on the way out.
  const FVec3f Inside = FromAngle(160.0f);
  // 160 degrees is 20 degrees off -Z, and sin(20) * 1.5 = 0.513 is below one, so the ray can
  // leave.
  ASSERT_TRUE(Bsdf.Sample(Inside, 0.99f, 0.0f, 0.0f, S));
  ASSERT_TRUE(S.bTransmission);
  EXPECT_GT(S.Wi.Z, 0.0f);
  EXPECT_NEAR(std::sqrt(S.Wi.X * S.Wi.X + S.Wi.Y * S.Wi.Y), std::sin(20.0f * Pi / 180.0f) * 1.5f, 1e-5f);
}

}  // namespace
}  // namespace kelvo::renderer::pathtracer
