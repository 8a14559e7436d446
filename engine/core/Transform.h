#pragma once
// Rotations as quaternions, 4x4 matrices, transforms (rotation, translation and
// 3D scale) and box-and-sphere bounds, in double precision. Points are rows:
// a matrix or transform product A * B applies A first, then B.

#include "engine/core/Math.h"
#include "engine/core/Types.h"

struct FMatrix;

enum class EAxis : uint8 { X, Y, Z };

struct FQuat {
  double X = 0, Y = 0, Z = 0, W = 1;

  constexpr FQuat() = default;
  constexpr FQuat(double x, double y, double z, double w) : X(x), Y(y), Z(z), W(w) {}
  // A turn of AngleRad about the unit Axis; about Z a positive angle turns X towards Y.
  FQuat(const FVector& Axis, double AngleRad);
  explicit FQuat(const FRotator& R) : FQuat(R.Quaternion()) {}
  // The rotation of a matrix whose first three rows are orthonormal axes.
  explicit FQuat(const FMatrix& RotationMatrix);
  static constexpr FQuat Identity() { return {}; }

  constexpr bool operator==(const FQuat&) const = default;
  // A * B turns by B first, then by A.
  constexpr FQuat operator*(const FQuat& Q) const {
    return {W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
            W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z};
  }
  constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
  // Unit length; the identity when too small to tell a direction.
  FQuat GetNormalized() const;
  // The opposite turn of a unit quaternion.
  constexpr FQuat Inverse() const { return {-X, -Y, -Z, W}; }

  FVector RotateVector(const FVector& V) const;
  FVector UnrotateVector(const FVector& V) const;
  FVector GetForwardVector() const { return RotateVector(FVector::ForwardVector()); }
  FVector GetRightVector() const { return RotateVector(FVector::RightVector()); }
  FVector GetUpVector() const { return RotateVector(FVector::UpVector()); }
  // Pitch and roll within ±90 and ±180. Looking straight up or down the roll
  // cannot be told from the yaw and is folded into the yaw.
  FRotator Rotator() const;
  // The same turn within Tolerance (Q and -Q are the same turn).
  bool Equals(const FQuat& Q, double Tolerance = 1e-4) const;
};

// Rows 0-2 are the scaled X, Y and Z axes, row 3 the translation.
struct FMatrix {
  double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static FMatrix Identity() { return {}; }
  bool operator==(const FMatrix&) const = default;
  FMatrix operator*(const FMatrix& Other) const;

  FVector4 TransformFVector4(const FVector4& V) const;
  // The point with w = 1, without a perspective divide.
  FVector TransformPosition(const FVector& V) const;
  // The direction with w = 0.
  FVector TransformVector(const FVector& V) const;
  FMatrix GetTransposed() const;
  double Determinant() const;
  // The identity when the matrix cannot be inverted.
  FMatrix Inverse() const;
  FVector GetScaledAxis(EAxis Axis) const;
  FVector GetOrigin() const { return {M[3][0], M[3][1], M[3][2]}; }
  bool Equals(const FMatrix& Other, double Tolerance = 1e-6) const;

  // World to view for a viewer at Eye looking at Target; view space is X right,
  // Y up, Z forward.
  static FMatrix MakeLookAt(const FVector& Eye, const FVector& Target, const FVector& Up);
  // View space (as above) to clip space: x and y within ±w inside the view,
  // z/w from 0 at NearZ to 1 at FarZ, w the view depth.
  static FMatrix MakePerspective(double HalfFovXRad, double Width, double Height, double NearZ, double FarZ);
};

// Scale, then rotation, then translation.
class FTransform {
 public:
  FTransform() = default;
  explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
  explicit FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
  explicit FTransform(const FRotator& InRotation) : Rotation(InRotation.Quaternion()) {}
  FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector())
      : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D) {}
  FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector())
      : Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale3D) {}
  // From a matrix of scale, rotation and translation; a mirroring matrix gets a
  // negative X scale.
  explicit FTransform(const FMatrix& InMatrix);
  static FTransform Identity() { return {}; }

  const FQuat& GetRotation() const noexcept { return Rotation; }
  FRotator Rotator() const { return Rotation.Rotator(); }
  const FVector& GetTranslation() const noexcept { return Translation; }
  const FVector& GetLocation() const noexcept { return Translation; }
  const FVector& GetScale3D() const noexcept { return Scale3D; }
  void SetRotation(const FQuat& InRotation) { Rotation = InRotation; }
  void SetTranslation(const FVector& InTranslation) { Translation = InTranslation; }
  void SetLocation(const FVector& InLocation) { Translation = InLocation; }
  void SetScale3D(const FVector& InScale3D) { Scale3D = InScale3D; }

  FVector TransformPosition(const FVector& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
  FVector TransformPositionNoScale(const FVector& V) const { return Rotation.RotateVector(V) + Translation; }
  FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(Scale3D * V); }
  FVector TransformVectorNoScale(const FVector& V) const { return Rotation.RotateVector(V); }
  FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }
  // An axis whose scale is (nearly) zero gives 0 instead of a division.
  FVector InverseTransformPosition(const FVector& V) const;
  FVector InverseTransformVector(const FVector& V) const;
  FQuat InverseTransformRotation(const FQuat& Q) const { return Rotation.Inverse() * Q; }

  // Exact for a uniform scale; with a non-uniform scale and a rotation the
  // inverse is not a transform of this form and this is the nearest one.
  FTransform Inverse() const;
  // X such that X * Other == *this.
  FTransform GetRelativeTransform(const FTransform& Other) const;
  // Applies this, then Other. With a negative scale on either side the
  // rotation is found through the matrix product.
  FTransform operator*(const FTransform& Other) const;

  FMatrix ToMatrixWithScale() const;
  FMatrix ToMatrixNoScale() const;
  FVector GetScaledAxis(EAxis Axis) const;
  FVector GetUnitAxis(EAxis Axis) const;
  double GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }
  bool Equals(const FTransform& Other, double Tolerance = 1e-4) const;

  static FVector GetSafeScaleReciprocal(const FVector& Scale, double Tolerance = 1e-8);

 private:
  FQuat Rotation;
  FVector Translation;
  FVector Scale3D = FVector::OneVector();
};

// A box (origin and half size) and a sphere about the same origin, both
// enclosing the same thing.
struct FBoxSphereBounds {
  FVector Origin;
  FVector BoxExtent;
  double SphereRadius = 0;

  constexpr FBoxSphereBounds() = default;
  constexpr FBoxSphereBounds(const FVector& InOrigin, const FVector& InBoxExtent, double InSphereRadius)
      : Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius) {}
  // Around a box; an invalid box gives empty bounds at the origin.
  explicit FBoxSphereBounds(const FBox& Box);

  FBox GetBox() const { return {Origin - BoxExtent, Origin + BoxExtent}; }
  FBoxSphereBounds TransformBy(const FTransform& T) const;
  // Bounds enclosing both.
  FBoxSphereBounds operator+(const FBoxSphereBounds& Other) const;
  bool operator==(const FBoxSphereBounds&) const = default;
};
