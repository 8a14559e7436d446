#pragma once
// FColor: an 8-bit colour, stored blue, green, red, alpha as the engine's is.

#include "engine/core/Types.h"

struct FColor {
  uint8 B = 0, G = 0, R = 0, A = 255;
  constexpr FColor() = default;
  constexpr FColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) : B(b), G(g), R(r), A(a) {}
  constexpr bool operator==(const FColor&) const = default;
};
