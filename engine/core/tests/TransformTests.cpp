/*
 * Pins down the conventions of the engine's 3D maths: axis directions, angle ranges,
 * multiplication order, projection depth and how bounds grow. Most checks send the same input
 * along two routes, such as rotator against quaternion or a product against its two steps, and
 * compare the results within a small tolerance. Tables of cases drive the loops, and SCOPED_TRACE
 * names the failing row where the values alone would not. Cases are chosen so that a rotation, a
 * translation and a scale can hold the exact answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/core/Transform.h"

namespace {

constexpr double Tol = 1e-9;

// A failure is reported at these lines and not at the caller's, so loops that call this need a
// trace to tell which case failed.
void ExpectNear(const FVector& actual, const FVector& expected, double tol = Tol) {
  EXPECT_NEAR(actual.X, expected.X, tol);
  EXPECT_NEAR(actual.Y, expected.Y, tol);
  EXPECT_NEAR(actual.Z, expected.Z, tol);
}

// Rotation turns In into Out. The braces of a rotator hold pitch, yaw and roll in that order, in
// degrees.
struct AxisCase {
  const char* What;
  FRotator Rotation;
  FVector In;
  FVector Out;
};

// The engine's conventions: X forward, Y right, Z up, and what each axis of a
// rotator does to the others.
const AxisCase AxisCases[] = {
    {"yaw 90 turns X into Y", {0, 90, 0}, {1, 0, 0}, {0, 1, 0}},
    {"yaw 90 turns Y into -X", {0, 90, 0}, {0, 1, 0}, {-1, 0, 0}},
    {"pitch 90 turns X into Z", {90, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    {"pitch 90 turns Z into -X", {90, 0, 0}, {0, 0, 1}, {-1, 0, 0}},
    {"roll 90 turns Y into -Z", {0, 0, 90}, {0, 1, 0}, {0, 0, -1}},
    {"roll 90 turns Z into Y", {0, 0, 90}, {0, 0, 1}, {0, 1, 0}},
    {"roll, then pitch, then yaw", {90, 90, 90}, {0, 1, 0}, {0, 1, 0}},
    {"yaw -90 turns X into -Y", {0, -90, 0}, {1, 0, 0}, {0, -1, 0}},
};

TEST(RotatorTest, AxisConventionsAgreeAcrossRotatorQuatAndTransform) {
  // The row with all three angles fixes their order: roll takes Y to -Z, pitch takes -Z to X, and
  // yaw takes X back to Y. Another order would end elsewhere.
  for (const AxisCase& c : AxisCases) {
    SCOPED_TRACE(c.What);
    ExpectNear(c.Rotation.RotateVector(c.In), c.Out);
    ExpectNear(c.Rotation.Quaternion().RotateVector(c.In), c.Out);
    ExpectNear(FTransform(c.Rotation).TransformVector(c.In), c.Out);
    // Turning Out back must give In, which catches an inverse that uses the wrong sign or order.
    ExpectNear(c.Rotation.UnrotateVector(c.Out), c.In);
    ExpectNear(c.Rotation.Quaternion().UnrotateVector(c.Out), c.In);
    ExpectNear(c.Rotation.Vector(), c.Rotation.RotateVector({1, 0, 0}));
  }
}

TEST(RotatorTest, QuaternionRoundTripKeepsNormalizedRotators) {
  // Pitch stays inside 90 degrees either way, and yaw and roll within 180. Outside these ranges a
  // second set of angles describes the same turn, and the rotator read back could differ from the
  // one put in.
  const FRotator cases[] = {{0, 0, 0},      {10, 20, 30}, {-45, 135, -60}, {89.5, -179, 179},
                            {-89.9, 1, -1}, {30, 180, 0}, {0, 0, 180},     {12.5, -90, 45}};
  for (const FRotator& r : cases) {
    SCOPED_TRACE(testing::Message() << r.Pitch << ", " << r.Yaw << ", " << r.Roll);
    const FRotator back = r.Quaternion().Rotator();
    EXPECT_TRUE(back.Equals(r, 1e-7)) << back.Pitch << ", " << back.Yaw << ", " << back.Roll;
  }
  // Whole turns give the same quaternion as their normalized angles.
  EXPECT_TRUE(FRotator(370, -350, 720).Quaternion().Equals(FRotator(10, 10, 0).Quaternion(), 1e-12));
}

TEST(RotatorTest, StraightUpOrDownFoldsRollIntoYawButKeepsTheTurn) {
  // With the nose straight up or down, roll and yaw turn about the same vertical axis, so only
  // their combination can be recovered.
  for (const FRotator r : {FRotator(90, 30, 20), FRotator(-90, -70, 45), FRotator(90, 0, 0)}) {
    const FQuat q = r.Quaternion();
    // For (90, 30, 20) the roll counts against the yaw, which gives yaw 10 and roll 0. Facing down
    // they add up: -70 and 45 give -25. The yaw is not compared directly; the quaternion check
    // below covers it.
    const FRotator back = q.Rotator();
    EXPECT_DOUBLE_EQ(back.Pitch, r.Pitch);
    EXPECT_DOUBLE_EQ(back.Roll, 0);
    EXPECT_TRUE(back.Quaternion().Equals(q, 1e-9));
  }
}

TEST(RotatorTest, AxisNormalizationAndClamping) {
  struct Case {
    double In, Normalized, Clamped;
  };
  // Normalized angles lie above -180 and up to 180, so -540 becomes 180 and not -180. Clamped
  // angles run from 0 up to but not including 360, so -90 becomes 270.
  for (const Case& c : std::vector<Case>{{540, 180, 180},
                                         {-540, 180, 180},
                                         {181, -179, 181},
                                         {-181, 179, 179},
                                         {360, 0, 0},
                                         {-0.5, -0.5, 359.5},
                                         {-90, -90, 270}}) {
    SCOPED_TRACE(c.In);
    EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(c.In), c.Normalized);
    EXPECT_DOUBLE_EQ(FRotator::ClampAxis(c.In), c.Clamped);
  }
  // Each angle is wrapped by itself; pitch is not folded back into the range of 90 degrees.
  EXPECT_EQ(FRotator(450, -270, 180).GetNormalized(), FRotator(90, 90, 180));
  EXPECT_EQ(FRotator(-90, 450, 0).Clamp(), FRotator(270, 90, 0));
}

TEST(RotatorTest, OrientationOfADirection) {
  struct Case {
    FVector Dir;
    FRotator Expected;
  };
  // The directions need not have unit length. Yaw comes from X and Y, and pitch from the rise
  // above that plane: (-1, 0, -1) points backwards and down, so yaw is 180 and pitch -45. A
  // direction says nothing about roll, which stays 0.
  for (const Case& c : std::vector<Case>{{{1, 1, 0}, {0, 45, 0}},
                                         {{0, 0, 5}, {90, 0, 0}},
                                         {{1, 0, 1}, {45, 0, 0}},
                                         {{-1, 0, -1}, {-45, 180, 0}},
                                         {{0, -2, 0}, {0, -90, 0}}}) {
    const FRotator r = c.Dir.ToOrientationRotator();
    EXPECT_TRUE(r.Equals(c.Expected, 1e-9)) << r.Pitch << ", " << r.Yaw;
    // Vector() has length 1, so the direction is normalized before comparing.
    ExpectNear(r.Vector(), c.Dir.GetSafeNormal());
  }
}

// The trace of a rotation matrix is 1 + 2cos(angle), which is -1 for a half turn. The half turns
// about X, Y and Z each make a different diagonal entry the largest, and the turn about (1, 1, 1)
// makes all three equal up to rounding.
TEST(QuatTest, MatrixRoundTripCoversEveryBranch) {
  // The 180-degree turns take the branches where the trace is not positive.
  const FQuat cases[] = {FRotator(10, 20, 30).Quaternion(),
                         FQuat({1, 0, 0}, std::numbers::pi),
                         FQuat({0, 1, 0}, std::numbers::pi),
                         FQuat({0, 0, 1}, std::numbers::pi),
                         FQuat(FVector(1, 1, 1).GetSafeNormal(), 3.0),
                         FRotator(-80, 170, -175).Quaternion()};
  for (const FQuat& q : cases) {
    const FQuat back(FTransform(q).ToMatrixNoScale());
    EXPECT_TRUE(back.Equals(q, 1e-12)) << back.X << " " << back.Y << " " << back.Z << " " << back.W;
  }
}

// This order is the opposite of FTransform's product, where the left operand acts first. Code that
// moves between the two has to swap the operands.
TEST(QuatTest, ProductTurnsByTheRightOperandFirst) {
  const FQuat yaw = FRotator(0, 90, 0).Quaternion();
  const FQuat pitch = FRotator(90, 0, 0).Quaternion();
  // Pitch first lifts X to Z, which yaw leaves alone.
  ExpectNear((yaw * pitch).RotateVector({1, 0, 0}), {0, 0, 1});
  // Yaw first turns X into Y, about which pitch turns.
  ExpectNear((pitch * yaw).RotateVector({1, 0, 0}), {0, 1, 0});
  EXPECT_TRUE((yaw * yaw.Inverse()).Equals(FQuat::Identity(), 1e-12));
}

// A is the child and B its parent, so A applies first.
struct TransformPair {
  const char* What;
  FTransform A, B;
};

// Each parent B has a uniform scale. A non-uniform parent scale over a turned child makes a shear,
// which a transform of rotation, translation and scale cannot hold, so the product would not match
// the two separate steps.
std::vector<TransformPair> CompositionCases() {
  return {
      {"translation then turn", FTransform(FVector(1, 0, 0)), FTransform(FRotator(0, 90, 0))},
      {"uniform scales and turns", FTransform(FRotator(10, 20, 30), {1, 2, 3}, {2, 2, 2}),
       FTransform(FRotator(-40, 5, 60), {-5, 0, 7}, {0.5, 0.5, 0.5})},
      {"non-uniform scale under a uniform parent", FTransform(FRotator(0, 45, 0), {3, 0, 0}, {1, 2, 3}),
       FTransform(FRotator(30, 0, 0), {0, 0, 10}, {3, 3, 3})},
      {"mirrored child", FTransform(FRotator(0, 30, 10), {1, 1, 1}, {-1, 1, 1}),
       FTransform(FRotator(20, -60, 0), {4, 5, 6})},
      {"mirrored parent", FTransform(FRotator(15, 0, 0), {0, 2, 0}),
       FTransform(FRotator(0, 90, 45), {1, 0, 0}, {-2, -2, -2})},
  };
}

TEST(TransformTest, ProductAppliesTheLeftFirst) {
  const FVector points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5, 8}};
  for (const TransformPair& c : CompositionCases()) {
    SCOPED_TRACE(c.What);
    const FTransform ab = c.A * c.B;
    for (const FVector& p : points)
      ExpectNear(ab.TransformPosition(p), c.B.TransformPosition(c.A.TransformPosition(p)));
    // Taking the product relative to B must give A back, including its scale and mirroring.
    EXPECT_TRUE(ab.GetRelativeTransform(c.B).Equals(c.A, 1e-9)) << "the relative transform undoes the product";
  }
  // The point moves to (1, 0, 0) first and is then turned to (0, 1, 0). The other order would
  // leave it on X.
  ExpectNear((FTransform(FVector(1, 0, 0)) * FTransform(FRotator(0, 90, 0))).GetLocation(), {0, 1, 0});
}

TEST(TransformTest, InverseUndoesTheTransform) {
  // All scales here are uniform, even the mirrored one, because the inverse of a turned, unevenly
  // scaled transform would need a shear.
  const FTransform cases[] = {FTransform(FRotator(10, 20, 30), {1, 2, 3}, {2, 2, 2}),
                              FTransform(FRotator(-70, 170, 5), {-9, 0, 4}),
                              FTransform(FRotator(0, 0, 0), {5, 5, 5}, {-3, -3, -3})};
  for (const FTransform& t : cases) {
    EXPECT_TRUE((t * t.Inverse()).Equals(FTransform::Identity(), 1e-9));
    EXPECT_TRUE((t.Inverse() * t).Equals(FTransform::Identity(), 1e-9));
  }
  // The inverse position transform is exact for any scale.
  const FTransform skewed(FRotator(30, 60, 90), {1, -2, 3}, {1, 2, 4});
  // The uneven scale 1, 2, 4 is tested on a point and a vector only, since Inverse() could not
  // return a matching transform.
  ExpectNear(skewed.InverseTransformPosition(skewed.TransformPosition({7, 8, 9})), {7, 8, 9});
  ExpectNear(skewed.InverseTransformVector(skewed.TransformVector({7, 8, 9})), {7, 8, 9});
}

TEST(TransformTest, ZeroScaleAxisInvertsToZeroNotInfinity) {
  const FTransform flat(FQuat::Identity(), {0, 0, 0}, {2, 0, 1});
  // X is 4 / 2 = 2 and Z is 6 / 1 = 6. Y was flattened by the zero scale and cannot be recovered,
  // so its reciprocal counts as 0.
  ExpectNear(flat.InverseTransformPosition({4, 5, 6}), {2, 0, 6});
  ExpectNear(flat.Inverse().GetScale3D(), {0.5, 0, 1});
}

TEST(TransformTest, MatrixRoundTrip) {
  const FTransform cases[] = {FTransform(FRotator(10, 20, 30), {1, 2, 3}, {1, 2, 3}),
                              FTransform(FRotator(0, 90, 0), {0, 0, 0}, {-1, 1, 1}),
                              FTransform(FRotator(45, 0, 0), {-3, 0, 0}, {1, -2, 1})};
  for (const FTransform& t : cases) {
    const FMatrix m = t.ToMatrixWithScale();
    ExpectNear(m.TransformPosition({1, 2, 3}), t.TransformPosition({1, 2, 3}));
    ExpectNear(m.TransformVector({1, 2, 3}), t.TransformVector({1, 2, 3}));
    // Matrices are compared because a matrix does not record which axis was mirrored: a mirror in
    // Y equals a mirror in X with a half turn about Z, so the scale and rotation may come back
    // different.
    EXPECT_TRUE(FTransform(m).ToMatrixWithScale().Equals(m, 1e-9)) << "a mirror comes back as the same matrix";
    EXPECT_TRUE((m * m.Inverse()).Equals(FMatrix::Identity(), 1e-9));
  }
  EXPECT_LT(FTransform(FMatrix(cases[1].ToMatrixWithScale())).GetScale3D().X, 0) << "mirrors show as negative X";
  FMatrix singular;
  // A zero on the diagonal leaves the matrix without an inverse, and the result must then be the
  // identity.
  singular.M[1][1] = 0;
  EXPECT_EQ(singular.Inverse(), FMatrix::Identity());
}

TEST(MatrixTest, LookAtAndPerspective) {
  const FMatrix view = FMatrix::MakeLookAt({-10, 0, 0}, {0, 0, 0}, {0, 0, 1});
  ExpectNear(view.TransformPosition({0, 0, 0}), {0, 0, 10});   // the target lies ahead on view Z
  ExpectNear(view.TransformPosition({-10, 1, 0}), {1, 0, 0});  // world right is view X
  ExpectNear(view.TransformPosition({-10, 0, 1}), {0, 1, 0});  // world up is view Y

  // MakePerspective takes half the horizontal angle in radians. The tangent of 45 degrees is 1, so
  // at depth 10 the edge of the view lies at X = 10.
  const double half = 45 * std::numbers::pi / 180;
  const FMatrix proj = FMatrix::MakePerspective(half, 200, 100, 10, 1000);
  const FVector4 nearEdge = proj.TransformFVector4({10, 0, 10, 1});
  EXPECT_NEAR(nearEdge.X / nearEdge.W, 1, Tol) << "the edge of the horizontal field of view";
  EXPECT_NEAR(nearEdge.Z / nearEdge.W, 0, Tol);
  // The view is 200 by 100, so at depth 1000 it reaches 1000 * 100 / 200 = 500 upwards. After
  // division by W, depth runs from 0 at the near plane, 10, to 1 at the far plane, 1000.
  const FVector4 farTop = proj.TransformFVector4({0, 500, 1000, 1});
  EXPECT_NEAR(farTop.Y / farTop.W, 1, Tol) << "the vertical field follows the aspect ratio";
  EXPECT_NEAR(farTop.Z / farTop.W, 1, Tol);
}

TEST(BoxTest, TransformExpandAndCentre) {
  const FBox cube({-1, -1, -1}, {1, 1, 1});
  // Scaling makes the half size 2, and the 45 degree turn brings a corner onto each of X and Y at
  // 2 * sqrt(2). Z keeps its half size of 2.
  const FBox turned = cube.TransformBy(FTransform(FRotator(0, 45, 0), {10, 0, 0}, {2, 2, 2}));
  ASSERT_TRUE(turned.IsValid);
  ExpectNear(turned.Min, {10 - 2 * std::sqrt(2.0), -2 * std::sqrt(2.0), -2});
  ExpectNear(turned.Max, {10 + 2 * std::sqrt(2.0), 2 * std::sqrt(2.0), 2});
  // The mirror swaps the ends of the X range, 0 to 1 becoming -1 to 0, so minimum and maximum must
  // be found again after the transform.
  const FBox mirrored = FBox({0, 0, 0}, {1, 2, 3}).TransformBy(FTransform(FQuat::Identity(), {}, {-1, 1, 1}));
  ExpectNear(mirrored.Min, {-1, 0, 0});
  ExpectNear(mirrored.Max, {0, 2, 3});
  // An empty box stays invalid and does not turn into a point at the new location.
  EXPECT_FALSE(FBox().TransformBy(FTransform(FVector(1, 1, 1))).IsValid);

  FVector center, extents;
  // Growing by 1 on every side gives -1 to 3, 1 to 7 and 3 to 11. The extents are half of each
  // size.
  FBox({0, 2, 4}, {2, 6, 10}).ExpandBy(1).GetCenterAndExtents(center, extents);
  ExpectNear(center, {1, 4, 7});
  ExpectNear(extents, {2, 3, 4});
}

TEST(BoxSphereBoundsTest, FromBoxTransformAndUnion) {
  const FBoxSphereBounds unit(FBox({-1, -1, -1}, {1, 1, 1}));
  // The sphere reaches the corners of the cube, sqrt(1 + 1 + 1) from the centre.
  EXPECT_NEAR(unit.SphereRadius, std::sqrt(3.0), Tol);
  EXPECT_EQ(FBoxSphereBounds(FBox()), FBoxSphereBounds()) << "an invalid box gives empty bounds";

  const FBoxSphereBounds moved = unit.TransformBy(FTransform(FRotator(0, 0, 0), {5, 0, 0}, {2, 2, 2}));
  ExpectNear(moved.Origin, {5, 0, 0});
  ExpectNear(moved.BoxExtent, {2, 2, 2});
  EXPECT_NEAR(moved.SphereRadius, 2 * std::sqrt(3.0), Tol);

  // Two balls: the sphere about both is smaller than the box's corner sphere.
  const FBoxSphereBounds balls = FBoxSphereBounds({0, 0, 0}, {1, 1, 1}, 1) + FBoxSphereBounds({10, 0, 0}, {1, 1, 1}, 1);
  // On X the boxes cover -1 to 1 and 9 to 11, together -1 to 11: centre 5 and half size 6.
  ExpectNear(balls.Origin, {5, 0, 0});
  ExpectNear(balls.BoxExtent, {6, 1, 1});
  // The far side of each ball is 5 + 1 = 6 from the centre, less than the corner distance sqrt(36
  // + 1 + 1), about 6.16.
  EXPECT_NEAR(balls.SphereRadius, 6, Tol);
  // Two cubes: the corner sphere is the smaller.
  const FBoxSphereBounds cubes = unit + FBoxSphereBounds({10, 0, 0}, {1, 1, 1}, std::sqrt(3.0));
  // Here the spheres reach 5 + sqrt(3), about 6.73, so the corner distance is used instead.
  EXPECT_NEAR(cubes.SphereRadius, std::sqrt(38.0), Tol);
  EXPECT_TRUE(cubes.GetBox().IsInside({10.5, 0.5, 0.5}));
}

}  // namespace
