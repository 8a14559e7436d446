#pragma once
// Half-float RGBA frames of the render passes to the 8-bit BGRA frames the
// video encoder takes: colour through the sRGB curve, or linear when a colour
// transform already produced display values. Alpha is always linear.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Float16.h"

namespace kelvo::render {

// The byte of one half-float bit pattern through the sRGB curve: negative
// values (and NaNs with the sign bit) 0, 1.0 and above, infinity and NaN 255.
uint8_t SrgbByteOfHalf(uint16_t Half);
// floor(255 v + 0.5) clamped to 0..255; NaN gives 0.
uint8_t LinearByteOfHalf(uint16_t Half);

std::vector<FColor> ConvertHalfFrameToBgra8(std::span<const FFloat16Color> Pixels, bool bConvertToSrgb);

}  // namespace kelvo::render
