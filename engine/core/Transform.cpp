/*
 * Implements rotations, 4x4 matrices, scale-rotate-translate transforms and the bounds moved by
 * them. Vectors are rows multiplied from the left, so a matrix holds its axes in rows 0 to 2 and
 * its translation in row 3, and A * B applies A first. Quaternion products run the other way: the
 * right-hand factor turns first. Transforms are normally combined through quaternions, but
 * negative scales go through matrices and back through FromMatrixWithScale, because a quaternion
 * cannot hold a mirroring.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;
// Below this length of the forward axis in the XY plane a rotation counts as
// looking straight up or down.
constexpr double GimbalLockHorizontal = 1e-7;
// Applied to the squared length in GetNormalized, so it stands for a length of 1e-4.
constexpr double SmallNumber = 1e-8;

FVector Row(const FMatrix& m, int i) { return {m.M[i][0], m.M[i][1], m.M[i][2]}; }

void SetRow(FMatrix& m, int i, const FVector& v, double w) {
  m.M[i][0] = v.X;
  m.M[i][1] = v.Y;
  m.M[i][2] = v.Z;
  m.M[i][3] = w;
}

// The nearest rotation to three axis rows that may be unnormalised or missing
// (zero length): a missing axis is rebuilt from the other two.
FQuat RotationFromAxes(FVector x, FVector y, FVector z) {
  x = x.GetSafeNormal();
  y = y.GetSafeNormal();
  z = z.GetSafeNormal();
  const bool hasX = !x.IsNearlyZero(), hasY = !y.IsNearlyZero(), hasZ = !z.IsNearlyZero();
  // The cross products follow the cyclic order X = Y x Z, Y = Z x X, Z = X x Y; swapping the
  // operands would turn the rebuilt axis round.
  if (!hasX && hasY && hasZ) x = y.Cross(z);
  if (!hasY && hasX && hasZ) y = z.Cross(x);
  if (!hasZ && hasX && hasY) z = x.Cross(y);
  // With two or more axes missing the rotation is not determined, so none is applied.
  if (x.IsNearlyZero() || y.IsNearlyZero() || z.IsNearlyZero()) return FQuat::Identity();
  // Gram-Schmidt keeps X and squares Y to it; Z follows from both, so the
  // result is a rotation even when the rows were mirrored.
  y = (y - x * x.Dot(y)).GetSafeNormal();
  // Nothing usable is left of Y when it was parallel to X.
  if (y.IsNearlyZero()) return FQuat::Identity();
  z = x.Cross(y);
  FMatrix m;
  SetRow(m, 0, x, 0);
  SetRow(m, 1, y, 0);
  SetRow(m, 2, z, 0);
  return FQuat(m);
}

// The transform with the desired (signed) scale whose matrix is closest to M.
FTransform FromMatrixWithScale(const FMatrix& m, const FVector& desiredScale) {
  // Dividing by the signed scale takes length and mirroring out of the rows. A zero scale has
  // reciprocal 0, which makes its row a missing axis for RotationFromAxes to rebuild.
  const FVector recip = FTransform::GetSafeScaleReciprocal(desiredScale);
  const FQuat rotation = RotationFromAxes(Row(m, 0) * recip.X, Row(m, 1) * recip.Y, Row(m, 2) * recip.Z);
  return FTransform(rotation, m.GetOrigin(), desiredScale);
}

bool HasNegativeScale(const FVector& s) { return s.X < 0 || s.Y < 0 || s.Z < 0; }

}  // namespace

// ---- FRotator / FBox members that need the types here

FQuat FRotator::Quaternion() const {
  // Whole turns are removed before the sine and cosine. The factor 0.5 is there because a
  // quaternion stores half angles: a yaw of 90 degrees gives Z = W = 0.7071.
  const double p = std::fmod(Pitch, 360.0) * DegToRad * 0.5;
  const double y = std::fmod(Yaw, 360.0) * DegToRad * 0.5;
  const double r = std::fmod(Roll, 360.0) * DegToRad * 0.5;
  // Yaw turns X towards Y about Z; pitch raises X towards Z and roll lowers Y
  // towards -Z, so both are negative turns about their axes.
  const FQuat yaw(0, 0, std::sin(y), std::cos(y));
  const FQuat pitch(0, -std::sin(p), 0, std::cos(p));
  const FQuat roll(-std::sin(r), 0, 0, std::cos(r));
  // Roll is applied first, then pitch, then yaw.
  return yaw * pitch * roll;
}

FBox FBox::TransformBy(const FTransform& T) const {
  if (!IsValid) return {};
  const FMatrix m = T.ToMatrixWithScale();
  const FVector center = m.TransformPosition(GetCenter());
  const FVector e = GetExtent();
  // Each scaled axis adds its absolute reach, giving the tightest axis-aligned box around the
  // turned one. Half extents (1, 2, 3) yawed by 90 degrees become (2, 1, 3).
  const FVector extent = Row(m, 0).GetAbs() * e.X + Row(m, 1).GetAbs() * e.Y + Row(m, 2).GetAbs() * e.Z;
  return {center - extent, center + extent};
}

// ---- FQuat

FQuat::FQuat(const FVector& Axis, double AngleRad) {
  // Axis has to be of unit length, as it is not normalised here.
  const double s = std::sin(AngleRad * 0.5);
  X = Axis.X * s;
  Y = Axis.Y * s;
  Z = Axis.Z * s;
  W = std::cos(AngleRad * 0.5);
}

FQuat::FQuat(const FMatrix& RotationMatrix) {
  // Expects unit-length, perpendicular rows, with any scale already removed. The branches choose a
  // component that is well away from zero, since the others are divided by it; s is four times
  // that component. The identity has trace 3, so s = 4 and W = 1.
  const auto& m = RotationMatrix.M;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    *this = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s * 0.25};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    // A half turn about X has the diagonal (1, -1, -1) and trace -1; here s = 4, giving X = 1 and
    // W = 0.
    const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
    *this = {s * 0.25, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s};
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
    *this = {(m[1][0] + m[0][1]) / s, s * 0.25, (m[2][1] + m[1][2]) / s, (m[2][0] - m[0][2]) / s};
  } else {
    const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
    *this = {(m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, s * 0.25, (m[0][1] - m[1][0]) / s};
  }
  *this = GetNormalized();
}

FQuat FQuat::GetNormalized() const {
  const double sq = SizeSquared();
  // Written as a negated test so that a NaN length also ends in the identity.
  if (!(sq > SmallNumber)) return Identity();
  const double inv = 1.0 / std::sqrt(sq);
  return {X * inv, Y * inv, Z * inv, W * inv};
}

FVector FQuat::RotateVector(const FVector& V) const {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  const FVector q(X, Y, Z);
  const FVector t = q.Cross(V) * 2.0;
  return V + t * W + q.Cross(t);
}

FVector FQuat::UnrotateVector(const FVector& V) const { return Inverse().RotateVector(V); }

FRotator FQuat::Rotator() const {
  const FVector forward = GetForwardVector();
  const FVector right = GetRightVector();
  const double horizontal = std::sqrt(forward.X * forward.X + forward.Y * forward.Y);
  // Looking straight up or down, yaw and roll turn about the same line and cannot be told apart,
  // so the whole turn is reported as yaw.
  if (horizontal < GimbalLockHorizontal) {
    // Straight up or down: with no roll the right axis is (-sin yaw, cos yaw, 0).
    return {forward.Z > 0 ? 90.0 : -90.0, std::atan2(-right.X, right.Y) * RadToDeg, 0.0};
  }
  const FVector up = GetUpVector();
  // Pitch and yaw come from the forward axis alone. Roll is read from the heights of the right and
  // up axes, which share the factor cos(pitch), and atan2 cancels it.
  return {std::atan2(forward.Z, horizontal) * RadToDeg, std::atan2(forward.Y, forward.X) * RadToDeg,
          std::atan2(-right.Z, up.Z) * RadToDeg};
}

bool FQuat::Equals(const FQuat& Q, double Tolerance) const {
  const auto close = [Tolerance](const FQuat& a, const FQuat& b) {
    return std::fabs(a.X - b.X) <= Tolerance && std::fabs(a.Y - b.Y) <= Tolerance &&
           std::fabs(a.Z - b.Z) <= Tolerance && std::fabs(a.W - b.W) <= Tolerance;
  };
  // Q and -Q describe the same rotation, so either sign counts as equal.
  return close(*this, Q) || close(*this, FQuat(-Q.X, -Q.Y, -Q.Z, -Q.W));
}

// ---- FMatrix

FMatrix FMatrix::operator*(const FMatrix& Other) const {
  FMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += M[i][k] * Other.M[k][j];
      r.M[i][j] = sum;
    }
  return r;
}

FVector4 FMatrix::TransformFVector4(const FVector4& V) const {
  const double in[4] = {V.X, V.Y, V.Z, V.W};
  double out[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) out[j] += in[k] * M[k][j];
  return {out[0], out[1], out[2], out[3]};
}

FVector FMatrix::TransformPosition(const FVector& V) const {
  // W = 1 brings in the translation row. The resulting W is dropped without a division, so a
  // projection needs TransformFVector4 instead.
  const FVector4 r = TransformFVector4(FVector4(V, 1.0));
  return {r.X, r.Y, r.Z};
}

FVector FMatrix::TransformVector(const FVector& V) const {
  // W = 0 leaves the translation out, as suits directions and offsets.
  const FVector4 r = TransformFVector4(FVector4(V, 0.0));
  return {r.X, r.Y, r.Z};
}

FMatrix FMatrix::GetTransposed() const {
  FMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.M[i][j] = M[j][i];
  return r;
}

namespace {

// The 3x3 minor of m without row r and column c.
double Minor(const double (&m)[4][4], int r, int c) {
  double s[3][3];
  for (int i = 0, si = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0, sj = 0; j < 4; ++j) {
      if (j == c) continue;
      s[si][sj++] = m[i][j];
    }
    // Reached only for rows that are kept, so the 3x3 copy stays packed; sj does the same for
    // columns.
    ++si;
  }
  return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
         s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

double Cofactor(const double (&m)[4][4], int r, int c) { return ((r + c) % 2 ? -1.0 : 1.0) * Minor(m, r, c); }

}  // namespace

double FMatrix::Determinant() const {
  double det = 0;
  // Expansion along the first row.
  for (int j = 0; j < 4; ++j) det += M[0][j] * Cofactor(M, 0, j);
  return det;
}

FMatrix FMatrix::Inverse() const {
  const double det = Determinant();
  // A matrix without a usable inverse yields the identity, and the caller gets no other sign of
  // it.
  if (det == 0.0 || !std::isfinite(det)) return Identity();
  FMatrix r;
  // The cofactor indices are swapped on purpose: the inverse is the transposed cofactor matrix
  // divided by the determinant.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.M[i][j] = Cofactor(M, j, i) / det;
  return r;
}

// Uses the enum value as a row number, so X, Y and Z must stay 0, 1 and 2.
FVector FMatrix::GetScaledAxis(EAxis Axis) const { return Row(*this, static_cast<int>(Axis)); }

bool FMatrix::Equals(const FMatrix& Other, double Tolerance) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(M[i][j] - Other.M[i][j]) > Tolerance) return false;
  return true;
}

FMatrix FMatrix::MakeLookAt(const FVector& Eye, const FVector& Target, const FVector& Up) {
  const FVector forward = (Target - Eye).GetSafeNormal();
  // Up must not be parallel to the viewing direction, or their cross product gives no right axis.
  const FVector right = Up.Cross(forward).GetSafeNormal();
  const FVector up = forward.Cross(right);
  FMatrix m;
  // The camera axes go into the columns, not the rows: this is the transposed, hence inverse,
  // camera rotation, taking world space to view space.
  for (int i = 0; i < 3; ++i) {
    const double r[3] = {right.X, right.Y, right.Z};
    const double u[3] = {up.X, up.Y, up.Z};
    const double f[3] = {forward.X, forward.Y, forward.Z};
    m.M[i][0] = r[i];
    m.M[i][1] = u[i];
    m.M[i][2] = f[i];
    m.M[i][3] = 0;
  }
  // Minus the eye position measured along each camera axis, so that Eye itself lands on the
  // origin.
  m.M[3][0] = -Eye.Dot(right);
  m.M[3][1] = -Eye.Dot(up);
  m.M[3][2] = -Eye.Dot(forward);
  m.M[3][3] = 1;
  return m;
}

FMatrix FMatrix::MakePerspective(double HalfFovXRad, double Width, double Height, double NearZ, double FarZ) {
  const double invTan = 1.0 / std::tan(HalfFovXRad);
  // After the division by W, depth runs from 0 at NearZ to 1 at FarZ. With 10 and 1010, depth is
  // 1.01, and z = 1010 gives (1020.1 - 10.1) / 1010 = 1. The two distances must differ.
  const double depth = FarZ / (FarZ - NearZ);
  FMatrix m;
  m.M[0][0] = invTan;
  // The angle is horizontal, so the vertical factor is widened by the aspect ratio: 1920 by 1080
  // multiplies it by about 1.78.
  m.M[1][1] = invTan * Width / Height;
  m.M[2][2] = depth;
  // Copies the view depth into W for the later perspective division; the constant term in M[3][3]
  // has to be zero for that.
  m.M[2][3] = 1;
  m.M[3][2] = -NearZ * depth;
  m.M[3][3] = 0;
  return m;
}

// ---- FTransform

FTransform::FTransform(const FMatrix& InMatrix) {
  FVector scale(Row(InMatrix, 0).Size(), Row(InMatrix, 1).Size(), Row(InMatrix, 2).Size());
  // Row lengths carry no sign, and a negative determinant shows only that an odd number of axes is
  // mirrored. The mirroring is put on X by convention: a pure scale of (1, -2, 3) comes back as
  // (-1, 2, 3) with a half turn about Z.
  if (InMatrix.Determinant() < 0) scale.X = -scale.X;
  *this = FromMatrixWithScale(InMatrix, scale);
}

FVector FTransform::GetSafeScaleReciprocal(const FVector& Scale, double Tolerance) {
  // A flattened axis gives 0 instead of an infinity, so inverse results are zero along it rather
  // than NaN.
  const auto recip = [Tolerance](double s) { return std::fabs(s) <= Tolerance ? 0.0 : 1.0 / s; };
  return {recip(Scale.X), recip(Scale.Y), recip(Scale.Z)};
}

FVector FTransform::InverseTransformPosition(const FVector& V) const {
  // Undoes translation, rotation and scale in that order, the reverse of how they are applied.
  return Rotation.UnrotateVector(V - Translation) * GetSafeScaleReciprocal(Scale3D);
}

FVector FTransform::InverseTransformVector(const FVector& V) const {
  return Rotation.UnrotateVector(V) * GetSafeScaleReciprocal(Scale3D);
}

FTransform FTransform::Inverse() const {
  const FQuat invRotation = Rotation.Inverse();
  const FVector invScale = GetSafeScaleReciprocal(Scale3D);
  // The offset passes through the inverse scale and then the inverse rotation, the order in which
  // the new transform treats a point, so that Translation is carried back to the origin.
  return FTransform(invRotation, invRotation.RotateVector(invScale * -Translation), invScale);
}

FTransform FTransform::GetRelativeTransform(const FTransform& Other) const {
  // The result is the transform which, multiplied by Other, gives this one again. With Other at x
  // = 4 and scale 2, and this one at x = 10, both unrotated, the relative x is (10 - 4) / 2 = 3.
  const FVector invOtherScale = GetSafeScaleReciprocal(Other.Scale3D);
  const FVector scale = Scale3D * invOtherScale;
  if (HasNegativeScale(Scale3D) || HasNegativeScale(Other.Scale3D))
    return FromMatrixWithScale(ToMatrixWithScale() * Other.ToMatrixWithScale().Inverse(), scale);
  const FQuat invOtherRotation = Other.Rotation.Inverse();
  return FTransform((invOtherRotation * Rotation).GetNormalized(),
                    invOtherRotation.RotateVector(Translation - Other.Translation) * invOtherScale, scale);
}

FTransform FTransform::operator*(const FTransform& Other) const {
  const FVector scale = Scale3D * Other.Scale3D;
  if (HasNegativeScale(Scale3D) || HasNegativeScale(Other.Scale3D))
    return FromMatrixWithScale(ToMatrixWithScale() * Other.ToMatrixWithScale(), scale);
  // This transform acts first, so its origin is moved by Other as an ordinary point. Normalising
  // keeps rounding errors from building up over long chains of products.
  return FTransform((Other.Rotation * Rotation).GetNormalized(), Other.TransformPosition(Translation), scale);
}

FMatrix FTransform::ToMatrixWithScale() const {
  FMatrix m;
  SetRow(m, 0, Rotation.GetForwardVector() * Scale3D.X, 0);
  SetRow(m, 1, Rotation.GetRightVector() * Scale3D.Y, 0);
  SetRow(m, 2, Rotation.GetUpVector() * Scale3D.Z, 0);
  SetRow(m, 3, Translation, 1);
  return m;
}

FMatrix FTransform::ToMatrixNoScale() const { return FTransform(Rotation, Translation).ToMatrixWithScale(); }

FVector FTransform::GetUnitAxis(EAxis Axis) const {
  switch (Axis) {
    case EAxis::X:
      return Rotation.GetForwardVector();
    case EAxis::Y:
      return Rotation.GetRightVector();
    case EAxis::Z:
      return Rotation.GetUpVector();
  }
  return {};
}

FVector FTransform::GetScaledAxis(EAxis Axis) const {
  // Keeps the sign of the scale, so a mirrored axis points the opposite way from GetUnitAxis.
  const double s = Axis == EAxis::X ? Scale3D.X : Axis == EAxis::Y ? Scale3D.Y : Scale3D.Z;
  return GetUnitAxis(Axis) * s;
}

bool FTransform::Equals(const FTransform& Other, double Tolerance) const {
  return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) &&
         Scale3D.Equals(Other.Scale3D, Tolerance);
}

// ---- FBoxSphereBounds

FBoxSphereBounds::FBoxSphereBounds(const FBox& Box) {
  // An invalid box leaves the members at their defaults.
  if (!Box.IsValid) return;
  Box.GetCenterAndExtents(Origin, BoxExtent);
  // The sphere reaches the box's corners: half extents (3, 4, 12) give a radius of 13.
  SphereRadius = BoxExtent.Size();
}

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FTransform& T) const {
  FBoxSphereBounds r(GetBox().TransformBy(T));
  // Turning a box makes its fitted box, and with it the corner sphere, larger. The old sphere
  // grown by the largest scale encloses the content as well, so the smaller radius is kept.
  r.SphereRadius = std::min(SphereRadius * T.GetMaximumAxisScale(), r.SphereRadius);
  return r;
}

FBoxSphereBounds FBoxSphereBounds::operator+(const FBoxSphereBounds& Other) const {
  FBoxSphereBounds r(GetBox() + Other.GetBox());
  // The sphere about the new origin that holds both spheres, unless the box's
  // own corner sphere is smaller.
  const double a = (Origin - r.Origin).Size() + SphereRadius;
  const double b = (Other.Origin - r.Origin).Size() + Other.SphereRadius;
  // Unit-radius spheres at x = 0 and x = 10 in boxes of half extent 1 give a corner radius of
  // about 6.16, but 5 + 1 = 6 is enough and is taken.
  r.SphereRadius = std::min(r.SphereRadius, std::max(a, b));
  return r;
}
