#pragma once
// FFloat16: an IEEE 754 half-precision float (1 sign, 5 exponent, 10 mantissa
// bits), and FFloat16Color, four of them as RGBA. Conversion from float rounds
// to nearest even; values beyond the half range become infinity, NaN stays NaN.

#include <bit>
#include <cstdint>

#include "engine/core/Math.h"

struct FFloat16 {
  std::uint16_t Encoded = 0;

  constexpr FFloat16() = default;
  FFloat16(float value) : Encoded(FromFloat(value)) {}  // NOLINT: converts like a float
  operator float() const { return ToFloat(Encoded); }   // NOLINT
  float GetFloat() const { return ToFloat(Encoded); }

  static std::uint16_t FromFloat(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu)  // infinity or NaN (a NaN keeps a mantissa bit)
      return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
    const int32_t halfExponent = static_cast<int32_t>(exponent) - 127 + 15;
    if (halfExponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (halfExponent <= 0) {
      if (halfExponent < -10) return static_cast<std::uint16_t>(sign);  // below half the smallest subnormal
      mantissa |= 0x800000u;
      const std::uint32_t shift = static_cast<std::uint32_t>(14 - halfExponent);
      std::uint32_t half = mantissa >> shift;
      const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
      const std::uint32_t halfway = 1u << (shift - 1u);
      if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
      return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into infinity, as it should
    return static_cast<std::uint16_t>(sign | half);
  }

  static float ToFloat(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits = 0;
    if (exponent == 0) {
      if (mantissa == 0) {
        bits = sign;
      } else {  // subnormal: normalise
        int32_t e = -1;
        do {
          ++e;
          mantissa <<= 1;
        } while ((mantissa & 0x400u) == 0);
        bits = sign | (static_cast<std::uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
      }
    } else if (exponent == 31) {
      bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
      bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    return std::bit_cast<float>(bits);
  }
};

struct FFloat16Color {
  FFloat16 R, G, B, A;

  FFloat16Color() = default;
  explicit FFloat16Color(const FLinearColor& c) : R(c.R), G(c.G), B(c.B), A(c.A) {}
  FLinearColor GetFloats() const { return FLinearColor(R, G, B, A); }
};
