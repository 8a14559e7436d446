/*
 * Value types and inline functions without shared state, so threads may use them freely. Colours
 * multiply and add channel by channel; directions go through FFrame into a space whose Z axis is
 * the normal, and back.
 */
#pragma once
// Helpers the path tracer needs beyond RenderMath.h: RGB throughput
// arithmetic and local shading frames.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Math.h"
#include "engine/renderer/RenderMath.h"

namespace kelvo::renderer::pathtracer {

inline constexpr float Pi = std::numbers::pi_v<float>;
inline constexpr float InvPi = 1.0f / std::numbers::pi_v<float>;

// Linear RGB radiance or throughput.
struct FRgb {
  float R = 0, G = 0, B = 0;
  constexpr FRgb operator+(const FRgb& O) const { return {R + O.R, G + O.G, B + O.B}; }
  constexpr FRgb operator*(const FRgb& O) const { return {R * O.R, G * O.G, B * O.B}; }
  constexpr FRgb operator*(float S) const { return {R * S, G * S, B * S}; }
  FRgb& operator+=(const FRgb& O) {
    R += O.R;
    G += O.G;
    B += O.B;
    return *this;
  }
  FRgb& operator*=(const FRgb& O) {
    R *= O.R;
    G *= O.G;
    B *= O.B;
    return *this;
  }
  FRgb& operator*=(float S) {
    R *= S;
    G *= S;
    B *= S;
    return *this;
  }
  constexpr float Max() const { return std::max(R, std::max(G, B)); }
  constexpr float Luminance() const { return 0.2126f * R + 0.7152f * G + 0.0722f * B; }
  // Negative channels count as black. A NaN channel makes its comparison false, so such a colour
  // is not black and has to be caught with IsFinite.
  constexpr bool IsBlack() const { return R <= 0.0f && G <= 0.0f && B <= 0.0f; }
  bool IsFinite() const { return std::isfinite(R) && std::isfinite(G) && std::isfinite(B); }
};

inline constexpr FRgb ToRgb(const FLinearColor& C) { return {C.R, C.G, C.B}; }
inline constexpr FRgb Lerp(const FRgb& A, const FRgb& B, float T) { return A * (1.0f - T) + B * T; }

// An orthonormal frame around a unit normal (Duff et al., branchless).
struct FFrame {
  FVec3f T, B, N;
  // Taking Sign from N.Z keeps Sign + N.Z at least 1 in magnitude, so the division holds even for
  // a normal pointing straight down: N = (0,0,-1) gives A = 0.5, T = (1,0,0), B = (0,-1,0).
  static FFrame FromNormal(const FVec3f& N) {
    const float Sign = std::copysign(1.0f, N.Z);
    const float A = -1.0f / (Sign + N.Z);
    const float Bv = N.X * N.Y * A;
    return {{1.0f + Sign * N.X * N.X * A, Sign * Bv, -Sign * N.X}, {Bv, Sign + N.Y * N.Y * A, -N.Y}, N};
  }
  // Plain dot products undo ToWorld because the axes are orthonormal; N must therefore be unit
  // length.
  FVec3f ToLocal(const FVec3f& V) const { return {Dot(V, T), Dot(V, B), Dot(V, N)}; }
  FVec3f ToWorld(const FVec3f& V) const { return T * V.X + B * V.Y + N * V.Z; }
};

// V points away from the surface, and so does the result: (1,0,1) about (0,0,1) gives (-1,0,1).
inline FVec3f Reflect(const FVec3f& V, const FVec3f& N) { return N * (2.0f * Dot(V, N)) - V; }

// Power heuristic (beta = 2) for two strategies.
inline float PowerHeuristic(float PdfA, float PdfB) {
  // The result is the weight of strategy A: densities 3 and 1 give 9 / 10 = 0.9, and swapped 0.1.
  // Two zero densities give 0 instead of dividing by zero.
  const float A = PdfA * PdfA;
  const float B = PdfB * PdfB;
  return A + B > 0.0f ? A / (A + B) : 0.0f;
}

}  // namespace kelvo::renderer::pathtracer
