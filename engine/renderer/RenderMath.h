/*
 * Plain float vector types with the few operations the renderers need, all passed by value or
 * const reference and without hidden state.
 */
#pragma once
// Small float vectors for the renderers' inner loops.

#include <cmath>

namespace kelvo::renderer {

struct FVec2f {
  float X = 0, Y = 0;
};

struct FVec3f {
  float X = 0, Y = 0, Z = 0;
  constexpr FVec3f operator+(const FVec3f& B) const { return {X + B.X, Y + B.Y, Z + B.Z}; }
  constexpr FVec3f operator-(const FVec3f& B) const { return {X - B.X, Y - B.Y, Z - B.Z}; }
  constexpr FVec3f operator*(float S) const { return {X * S, Y * S, Z * S}; }
  constexpr FVec3f operator-() const { return {-X, -Y, -Z}; }
};

struct FVec4f {
  float X = 0, Y = 0, Z = 0, W = 0;
};

constexpr float Dot(const FVec3f& A, const FVec3f& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
// Follows the component formula in which X cross Y gives +Z; swapping the arguments flips the
// sign.
constexpr FVec3f Cross(const FVec3f& A, const FVec3f& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline bool IsFinite(const FVec3f& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }
inline float Length(const FVec3f& V) { return std::sqrt(Dot(V, V)); }
// A zero or NaN length fails the comparison and yields the zero vector, so callers must handle a
// result that is not unit length.
inline FVec3f Normalize(const FVec3f& V) {
  const float L = Length(V);
  return L > 0.0f ? V * (1.0f / L) : FVec3f{0, 0, 0};
}

}  // namespace kelvo::renderer
