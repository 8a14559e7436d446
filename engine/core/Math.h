/*
 * Supplies value types for geometry and colour, with nearly all their arithmetic inline and no
 * state shared between objects. The double types carry the calculations; the float ones hold data,
 * and FVector3f converts to and from FVector. A rotator turns a vector by building its rotated
 * axes in GetAxes and summing along them, and ToOrientationRotator goes the other way, from a
 * direction to angles. FBox starts out invalid and grows as points or other boxes are added, so
 * IsValid tells whether Min and Max mean anything.
 */
#pragma once
// Small value types of the engine's maths: vectors in double, colours in float.
// Space is left-handed and Z-up: X forward, Y right, Z up. Angles of rotators
// are in degrees. Quaternions, matrices and transforms are in Transform.h.

#include <cmath>
#include <numbers>

// These are only named in declarations below, where an incomplete type is enough. Code that calls
// Quaternion or TransformBy needs the full types from Transform.h.
struct FRotator;
struct FQuat;
struct FTransform;

struct FVector {
  double X = 0, Y = 0, Z = 0;
  constexpr FVector() = default;
  constexpr FVector(double x, double y, double z) : X(x), Y(y), Z(z) {}
  static constexpr FVector ZeroVector() { return {}; }
  static constexpr FVector OneVector() { return {1, 1, 1}; }
  constexpr FVector operator+(const FVector& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
  constexpr FVector operator-(const FVector& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
  constexpr FVector operator*(double s) const { return {X * s, Y * s, Z * s}; }
  constexpr FVector operator/(double s) const { return {X / s, Y / s, Z / s}; }
  // Multiplies axis by axis, as for a scale: (1, 2, 3) * (2, 2, 0) is (2, 4, 0). The scalar
  // product is Dot.
  constexpr FVector operator*(const FVector& o) const { return {X * o.X, Y * o.Y, Z * o.Z}; }
  FVector& operator+=(const FVector& o) {
    X += o.X;
    Y += o.Y;
    Z += o.Z;
    return *this;
  }
  constexpr FVector operator-() const { return {-X, -Y, -Z}; }
  // Exact comparison of every component; use Equals for values that went through rounding.
  constexpr bool operator==(const FVector&) const = default;
  double Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
  constexpr double Dot(const FVector& o) const { return X * o.X + Y * o.Y + Z * o.Z; }
  // The order of the operands matters: forward cross right gives (0, 0, 1), which is up, and right
  // cross forward gives down.
  constexpr FVector Cross(const FVector& o) const { return {Y * o.Z - Z * o.Y, Z * o.X - X * o.Z, X * o.Y - Y * o.X}; }
  constexpr double GetMax() const { return X > Y ? (X > Z ? X : Z) : (Y > Z ? Y : Z); }

  static constexpr FVector ForwardVector() { return {1, 0, 0}; }
  static constexpr FVector RightVector() { return {0, 1, 0}; }
  static constexpr FVector UpVector() { return {0, 0, 1}; }
  FVector& operator-=(const FVector& o) {
    X -= o.X;
    Y -= o.Y;
    Z -= o.Z;
    return *this;
  }
  FVector& operator*=(double s) {
    X *= s;
    Y *= s;
    Z *= s;
    return *this;
  }
  constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
  constexpr double GetMin() const { return X < Y ? (X < Z ? X : Z) : (Y < Z ? Y : Z); }
  FVector GetAbs() const { return {std::fabs(X), std::fabs(Y), std::fabs(Z)}; }
  // Largest magnitude on any axis, not the length: (-5, 2, 1) gives 5, where GetMax gives 2.
  double GetAbsMax() const { return GetAbs().GetMax(); }
  bool IsNearlyZero(double Tolerance = 1e-4) const { return GetAbsMax() <= Tolerance; }
  // The tolerance holds for each axis on its own, so two equal vectors may lie a little further
  // apart than Tolerance in a straight line.
  bool Equals(const FVector& o, double Tolerance = 1e-4) const { return (*this - o).GetAbsMax() <= Tolerance; }
  // The unit vector in this direction, or zero when the length is too small to tell.
  FVector GetSafeNormal(double Tolerance = 1e-8) const {
    // Tolerance is compared with the squared length, which saves a root for tiny vectors. The
    // default 1e-8 therefore stands for a length of 1e-4. With a Tolerance of zero or more, the
    // zero vector never reaches the division.
    const double sq = SizeSquared();
    return sq <= Tolerance ? FVector() : *this / std::sqrt(sq);
  }
  // The pitch and yaw that point X along this direction; roll is zero.
  FRotator ToOrientationRotator() const;
};

struct FVector4 {
  double X = 0, Y = 0, Z = 0, W = 0;
  constexpr FVector4() = default;
  constexpr FVector4(double x, double y, double z, double w) : X(x), Y(y), Z(z), W(w) {}
  constexpr FVector4(const FVector& v, double w) : X(v.X), Y(v.Y), Z(v.Z), W(w) {}
  constexpr bool operator==(const FVector4&) const = default;
};

struct FVector2D {
  double X = 0, Y = 0;
  constexpr FVector2D() = default;
  constexpr FVector2D(double x, double y) : X(x), Y(y) {}
  constexpr bool operator==(const FVector2D&) const = default;
};

// Single precision, as meshes keep their vertices and the renderer reads them.
struct FVector2f {
  float X = 0, Y = 0;
  constexpr FVector2f() = default;
  constexpr FVector2f(float x, float y) : X(x), Y(y) {}
  constexpr bool operator==(const FVector2f&) const = default;
};

struct FVector3f {
  float X = 0, Y = 0, Z = 0;
  constexpr FVector3f() = default;
  constexpr FVector3f(float x, float y, float z) : X(x), Y(y), Z(z) {}
  // Explicit because narrowing from double to float can lose precision; ToVector widens without
  // loss.
  constexpr explicit FVector3f(const FVector& v) : X(float(v.X)), Y(float(v.Y)), Z(float(v.Z)) {}
  constexpr FVector ToVector() const { return {X, Y, Z}; }
  constexpr bool operator==(const FVector3f&) const = default;
};

struct FVector4f {
  float X = 0, Y = 0, Z = 0, W = 0;
  constexpr FVector4f() = default;
  constexpr FVector4f(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}
  constexpr bool operator==(const FVector4f&) const = default;
};

struct FLinearColor {
  // Alpha defaults to 1 while the colour channels default to 0, so a default colour is opaque
  // black.
  float R = 0, G = 0, B = 0, A = 1;
  constexpr FLinearColor() = default;
  constexpr FLinearColor(float r, float g, float b, float a = 1.0f) : R(r), G(g), B(b), A(a) {}
  constexpr bool operator==(const FLinearColor&) const = default;
};

// Pitch turns about Y (positive looks up), Yaw about Z (positive turns X
// towards Y), Roll about X; applied roll first, then pitch, then yaw.
struct FRotator {
  // The order of the fields and of the constructor is pitch, yaw, roll, not the order of the axes
  // they turn about: {0, 90, 0} is a yaw.
  double Pitch = 0, Yaw = 0, Roll = 0;
  constexpr FRotator() = default;
  constexpr FRotator(double pitch, double yaw, double roll) : Pitch(pitch), Yaw(yaw), Roll(roll) {}
  static constexpr FRotator ZeroRotator() { return {}; }
  constexpr bool operator==(const FRotator&) const = default;
  constexpr FRotator operator+(const FRotator& o) const { return {Pitch + o.Pitch, Yaw + o.Yaw, Roll + o.Roll}; }
  // Sums and differences work on each angle separately and do not wrap; adding two rotators is not
  // the same as applying one rotation after the other.
  constexpr FRotator operator-(const FRotator& o) const { return {Pitch - o.Pitch, Yaw - o.Yaw, Roll - o.Roll}; }
  constexpr FRotator operator*(double s) const { return {Pitch * s, Yaw * s, Roll * s}; }

  // An angle in [0, 360).
  static double ClampAxis(double Angle) {
    // fmod keeps the sign of its first argument, so a negative angle needs one more turn: -450
    // becomes -90, then 270.
    Angle = std::fmod(Angle, 360.0);
    if (Angle < 0) Angle += 360.0;
    return Angle;
  }
  // An angle in (-180, 180].
  static double NormalizeAxis(double Angle) {
    // Going through ClampAxis first means a single subtraction is enough: 270 becomes -90 and -180
    // becomes 180, while 180 stays as it is.
    Angle = ClampAxis(Angle);
    return Angle > 180.0 ? Angle - 360.0 : Angle;
  }
  void Normalize() {
    Pitch = NormalizeAxis(Pitch);
    Yaw = NormalizeAxis(Yaw);
    Roll = NormalizeAxis(Roll);
  }
  FRotator GetNormalized() const {
    FRotator r = *this;
    r.Normalize();
    return r;
  }
  // Every axis in [0, 360).
  FRotator Clamp() const { return {ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)}; }
  bool IsNearlyZero(double Tolerance = 1e-4) const {
    // Each angle is normalised before the test so that whole turns count as zero. Equals relies on
    // this: yaws of 350 and -10 differ by 360, which normalises to 0.
    return std::fabs(NormalizeAxis(Pitch)) <= Tolerance && std::fabs(NormalizeAxis(Yaw)) <= Tolerance &&
           std::fabs(NormalizeAxis(Roll)) <= Tolerance;
  }
  // Same angles up to whole turns.
  bool Equals(const FRotator& o, double Tolerance = 1e-4) const { return (*this - o).IsNearlyZero(Tolerance); }

  // Where the rotation takes the X, Y and Z axes.
  void GetAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const {
    constexpr double toRad = std::numbers::pi / 180.0;
    const double sp = std::sin(Pitch * toRad), cp = std::cos(Pitch * toRad);
    const double sy = std::sin(Yaw * toRad), cy = std::cos(Yaw * toRad);
    const double sr = std::sin(Roll * toRad), cr = std::cos(Roll * toRad);
    // The results are unit vectors at right angles to each other, which UnrotateVector depends on.
    // A yaw of 90 gives OutX (0, 1, 0) and OutY (-1, 0, 0). A roll of 90 takes Y to (0, 0, -1), so
    // positive roll tips the right side down.
    OutX = {cp * cy, cp * sy, sp};
    OutY = {sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, -sr * cp};
    OutZ = {-(cr * sp * cy + sr * sy), cy * sr - cr * sp * sy, cr * cp};
  }
  // The forward (X) direction of the rotation.
  FVector Vector() const {
    constexpr double toRad = std::numbers::pi / 180.0;
    // Same formula as OutX in GetAxes, without the cost of the other axes; roll has no effect on
    // it. Keep the two in step.
    const double cp = std::cos(Pitch * toRad);
    return {cp * std::cos(Yaw * toRad), cp * std::sin(Yaw * toRad), std::sin(Pitch * toRad)};
  }
  FVector RotateVector(const FVector& v) const {
    FVector x, y, z;
    GetAxes(x, y, z);
    // Each component of v is a distance along the matching rotated axis. With a yaw of 90, (1, 2,
    // 0) becomes (0, 1, 0) + (-2, 0, 0) = (-2, 1, 0).
    return x * v.X + y * v.Y + z * v.Z;
  }
  FVector UnrotateVector(const FVector& v) const {
    FVector x, y, z;
    GetAxes(x, y, z);
    // The axes are orthonormal, so projecting onto them undoes RotateVector: with the same yaw of
    // 90, (-2, 1, 0) gives back (1, 2, 0). Negating the three angles would not do this in general,
    // because the order of the turns would also have to be reversed.
    return {x.Dot(v), y.Dot(v), z.Dot(v)};
  }
  FQuat Quaternion() const;  // in Transform.h
};

// Defined here because FRotator must be complete to be returned. The length of the vector does not
// matter: (0, 1, 1) and (0, 5, 5) both give pitch 45 and yaw 90. Straight up gives pitch 90 with
// yaw 0, and the zero vector gives all zeros, since atan2 of two zeros is 0.
inline FRotator FVector::ToOrientationRotator() const {
  constexpr double toDeg = 180.0 / std::numbers::pi;
  return {std::atan2(Z, std::sqrt(X * X + Y * Y)) * toDeg, std::atan2(Y, X) * toDeg, 0.0};
}

struct FBox {
  FVector Min, Max;
  // Keeps an empty box apart from a box that is a single point at the origin, as both have zero
  // corners.
  bool IsValid = false;
  constexpr FBox() = default;
  // Marks the box valid without sorting the corners; the caller must pass the smaller coordinates
  // in mn.
  constexpr FBox(const FVector& mn, const FVector& mx) : Min(mn), Max(mx), IsValid(true) {}
  constexpr FVector GetCenter() const { return (Min + Max) * 0.5; }
  constexpr FVector GetExtent() const { return (Max - Min) * 0.5; }
  FBox& operator+=(const FVector& p) {
    if (!IsValid) {
      // The first point replaces the zero corners instead of being merged with them; otherwise
      // every box would also reach to the origin.
      Min = Max = p;
      IsValid = true;
      return *this;
    }
    Min = {std::fmin(Min.X, p.X), std::fmin(Min.Y, p.Y), std::fmin(Min.Z, p.Z)};
    Max = {std::fmax(Max.X, p.X), std::fmax(Max.Y, p.Y), std::fmax(Max.Z, p.Z)};
    return *this;
  }
  FBox& operator+=(const FBox& b) {
    // An invalid box adds nothing; its zero corners must not be taken for points. For a valid one
    // the two opposite corners are enough, as both boxes are axis-aligned.
    if (b.IsValid) {
      *this += b.Min;
      *this += b.Max;
    }
    return *this;
  }
  FBox operator+(const FBox& b) const {
    FBox r = *this;
    r += b;
    return r;
  }
  constexpr FVector GetSize() const { return Max - Min; }
  void GetCenterAndExtents(FVector& OutCenter, FVector& OutExtents) const {
    // The extent is half the size, so a box from 2 to 10 on an axis has extent 4 and centre 2 + 4
    // = 6.
    OutExtents = GetExtent();
    OutCenter = Min + OutExtents;
  }
  // Grown by W on every side (shrunk for a negative W).
  constexpr FBox ExpandBy(double W) const { return ExpandBy(FVector(W, W, W)); }
  constexpr FBox ExpandBy(const FVector& V) const {
    // This constructor sets IsValid, so the flag is copied back afterwards to keep an invalid box
    // invalid.
    FBox r(Min - V, Max + V);
    r.IsValid = IsValid;
    return r;
  }
  constexpr bool IsInside(const FVector& p) const {
    // The comparisons are strict: a point on a face is not inside, and a box that is flat on some
    // axis contains no point.
    return p.X > Min.X && p.X < Max.X && p.Y > Min.Y && p.Y < Max.Y && p.Z > Min.Z && p.Z < Max.Z;
  }
  // The axis-aligned box around this box once transformed; invalid stays invalid.
  FBox TransformBy(const FTransform& M) const;  // in Transform.h
};
