#pragma once
// The result every image format decoder produces, and the limits they share.

#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

struct FDecodedImage {
  int32 Width = 0;
  int32 Height = 0;
  // Width * Height pixels, 4 bytes each: blue, green, red, alpha; rows top to bottom.
  std::vector<uint8> BGRA;
  // High dynamic range sources only (HDR, EXR): linear red, green, blue, alpha
  // floats, same layout. Empty for 8-bit formats.
  std::vector<float> LinearRGBA;

  bool HasLinear() const { return !LinearRGBA.empty(); }
};

namespace kelvo::image {

inline constexpr int64_t MaxImageDimension = 16384;
// 16384 x 4096 is the largest equirectangular environment we expect; the float
// copy of such an image alone is 1 GiB.
inline constexpr int64_t MaxImagePixels = 16384LL * 4096LL;

// Checks a declared size before anything is allocated for it. Sets Error on failure.
bool CheckImageSize(int64_t Width, int64_t Height, FString& Error);

// Fills Image.BGRA from Image.LinearRGBA: each channel clamped to [0, 1] and
// quantised to 8 bits. Values stay linear (no sRGB curve): the texture's own
// SRGB flag decides how they are read.
void QuantiseLinearToBGRA(FDecodedImage& Image);

}  // namespace kelvo::image
