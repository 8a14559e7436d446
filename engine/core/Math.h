#pragma once
// Small value types of the engine's maths: vectors in double, colours in float.

#include <cmath>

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
  constexpr FVector operator*(const FVector& o) const { return {X * o.X, Y * o.Y, Z * o.Z}; }
  FVector& operator+=(const FVector& o) { X += o.X; Y += o.Y; Z += o.Z; return *this; }
  constexpr FVector operator-() const { return {-X, -Y, -Z}; }
  constexpr bool operator==(const FVector&) const = default;
  double Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
  constexpr double Dot(const FVector& o) const { return X * o.X + Y * o.Y + Z * o.Z; }
  constexpr FVector Cross(const FVector& o) const { return {Y * o.Z - Z * o.Y, Z * o.X - X * o.Z, X * o.Y - Y * o.X}; }
  constexpr double GetMax() const { return X > Y ? (X > Z ? X : Z) : (Y > Z ? Y : Z); }
};

struct FVector2D {
  double X = 0, Y = 0;
  constexpr FVector2D() = default;
  constexpr FVector2D(double x, double y) : X(x), Y(y) {}
  constexpr bool operator==(const FVector2D&) const = default;
};

struct FLinearColor {
  float R = 0, G = 0, B = 0, A = 1;
  constexpr FLinearColor() = default;
  constexpr FLinearColor(float r, float g, float b, float a = 1.0f) : R(r), G(g), B(b), A(a) {}
  constexpr bool operator==(const FLinearColor&) const = default;
};

struct FRotator {
  double Pitch = 0, Yaw = 0, Roll = 0;
  constexpr bool operator==(const FRotator&) const = default;
};

struct FBox {
  FVector Min, Max;
  bool IsValid = false;
  constexpr FBox() = default;
  constexpr FBox(const FVector& mn, const FVector& mx) : Min(mn), Max(mx), IsValid(true) {}
  constexpr FVector GetCenter() const { return (Min + Max) * 0.5; }
  constexpr FVector GetExtent() const { return (Max - Min) * 0.5; }
  FBox& operator+=(const FVector& p) {
    if (!IsValid) { Min = Max = p; IsValid = true; return *this; }
    Min = {std::fmin(Min.X, p.X), std::fmin(Min.Y, p.Y), std::fmin(Min.Z, p.Z)};
    Max = {std::fmax(Max.X, p.X), std::fmax(Max.Y, p.Y), std::fmax(Max.Z, p.Z)};
    return *this;
  }
  FBox& operator+=(const FBox& b) {
    if (b.IsValid) { *this += b.Min; *this += b.Max; }
    return *this;
  }
};
