#pragma once
// FIntPoint: a pair of integers, for pixel sizes and positions.

#include "engine/core/Types.h"

struct FIntPoint {
  int32 X = 0;
  int32 Y = 0;
  constexpr FIntPoint() = default;
  constexpr FIntPoint(int32 x, int32 y) : X(x), Y(y) {}
  constexpr bool operator==(const FIntPoint&) const = default;
  constexpr int64 Area() const noexcept { return int64(X) * int64(Y); }
};
