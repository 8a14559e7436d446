#pragma once
// FGuid: a 128-bit identifier as four 32-bit words. The all-zero GUID is invalid.

#include <compare>
#include <cstddef>
#include <functional>

#include "engine/core/String.h"

enum class EGuidFormats : uint8 {
  Digits,                          // 00000000000000000000000000000000
  DigitsWithHyphens,               // 00000000-0000-0000-0000-000000000000
  DigitsWithHyphensInBraces,       // {00000000-0000-0000-0000-000000000000}
  DigitsWithHyphensInParentheses,  // (00000000-0000-0000-0000-000000000000)
};

struct FGuid {
  uint32 A = 0, B = 0, C = 0, D = 0;

  constexpr FGuid() = default;
  constexpr FGuid(uint32 a, uint32 b, uint32 c, uint32 d) : A(a), B(b), C(c), D(d) {}

  static FGuid NewGuid();
  // Reads any of the formats above (hex digits in either case); false leaves `out` unchanged.
  static bool Parse(std::string_view text, FGuid& out);

  constexpr bool IsValid() const { return (A | B | C | D) != 0; }
  constexpr void Invalidate() { A = B = C = D = 0; }
  FString ToString(EGuidFormats format = EGuidFormats::Digits) const;

  constexpr auto operator<=>(const FGuid&) const = default;
};

template <>
struct std::hash<FGuid> {
  std::size_t operator()(const FGuid& g) const noexcept {
    const uint64 hi = (uint64(g.A) << 32) | g.B, lo = (uint64(g.C) << 32) | g.D;
    return std::hash<uint64>{}(hi) ^ (std::hash<uint64>{}(lo) + 0x9e3779b97f4a7c15ull + (hi << 6) + (hi >> 2));
  }
};
