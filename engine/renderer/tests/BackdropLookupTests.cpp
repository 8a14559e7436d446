// Where the backdrop's ground meets its wall, the projected environment bends
// round the edge: no seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/renderer/Backdrop.h"

namespace kelvo::renderer {
namespace {

// The lookup's elevation (radians) along the dome's profile, from well out
// on the ground, across the edge, up the wall: equal steps of distance.
std::vector<float> ElevationAcrossTheEdge(const FRenderBackdrop& B, int32 Steps) {
  const float R = B.Radius, W = BackdropCoveWidth(B);
  std::vector<float> Out;
  for (int32 I = 0; I <= Steps; ++I) {
    const float S = -W + 4.0f * W * float(I) / float(Steps);  // ground from R - 2W, then wall to 2W up
    FVec3f P;
    if (S <= W) {
      P = B.Center + FVec3f{0.6f, 0.8f, 0.0f} * (R - W + S);
    } else {
      const float Z = S - W;
      P = B.Center + FVec3f{0.6f, 0.8f, 0.0f} * std::sqrt(R * R - Z * Z) + FVec3f{0, 0, Z};
    }
    const FVec3f D = BackdropLookupDirection(B, P);
    Out.push_back(std::asin(std::clamp(D.Z, -1.0f, 1.0f)));
  }
  return Out;
}

TEST(BackdropLookup, TheDomesGroundBendsIntoItsWallWithoutASeam) {
  FRenderBackdrop B;
  B.Shape = EBackdropShape::Dome;
  B.Radius = 5000.0f;
  B.ProjectionHeight = 170.0f;
  B.Center = {300, -200, 10};
  constexpr int32 Steps = 800;
  const std::vector<float> E = ElevationAcrossTheEdge(B, Steps);
  // Rising all the way, and its slope never jumps from one step to the next
  // (a hard edge turns it by a factor of thirty from one step to the next).
  float MaxSlope = 0.0f, MaxJump = 0.0f;
  for (int32 I = 1; I <= Steps; ++I) {
    const float Slope = E[size_t(I)] - E[size_t(I - 1)];
    EXPECT_GE(Slope, 0.0f) << "step " << I;
    MaxSlope = std::max(MaxSlope, Slope);
    if (I > 1) MaxJump = std::max(MaxJump, std::fabs(Slope - (E[size_t(I - 1)] - E[size_t(I - 2)])));
  }
  EXPECT_LT(MaxJump, 0.05f * MaxSlope);
  // Away from the edge the ground and the wall show what they always did.
  const FVec3f Near = BackdropLookupDirection(B, B.Center + FVec3f{1000, 0, 0});
  EXPECT_NEAR(Near.Z, -170.0f / std::sqrt(1000.0f * 1000.0f + 170.0f * 170.0f), 1e-5f);
}

}  // namespace
}  // namespace kelvo::renderer
