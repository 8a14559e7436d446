#pragma once
// The fuzz targets' check of a decoded image: it is as large as it says, and
// every value in it can be read.

#include <cstdlib>

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image::fuzz {

inline void ReadAll(const FDecodedImage& Image) {
  const std::size_t Pixels = std::size_t(Image.Width) * std::size_t(Image.Height);
  if (Image.Width <= 0 || Image.Height <= 0 || Image.BGRA.size() != Pixels * 4) std::abort();
  if (Image.HasLinear() && Image.LinearRGBA.size() != Pixels * 4) std::abort();
  unsigned Sum = 0;
  for (const uint8 Value : Image.BGRA) Sum += Value;
  float Linear = 0;
  for (const float Value : Image.LinearRGBA) Linear += Value;
  volatile unsigned Keep = Sum + static_cast<unsigned>(Linear != Linear);
  (void)Keep;
}

}  // namespace kelvo::image::fuzz
