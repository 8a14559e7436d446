#pragma once
// Encodes pixels into image files. PNG only: 8-bit RGB or RGBA, and 16-bit
// RGB or RGBA.

#include <span>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

enum class EPngPixelLayout : uint8 { RGB8, RGBA8, RGB16, RGBA16 };

constexpr int32 PngBytesPerPixel(EPngPixelLayout Layout) {
  switch (Layout) {
    case EPngPixelLayout::RGB8:
      return 3;
    case EPngPixelLayout::RGBA8:
      return 4;
    case EPngPixelLayout::RGB16:
      return 6;
    case EPngPixelLayout::RGBA16:
      return 8;
  }
  return 0;
}

struct FRawImageView {
  int32 Width = 0;
  int32 Height = 0;
  EPngPixelLayout Layout = EPngPixelLayout::RGBA8;
  // Rows top to bottom, channels in layout order, no padding; 16-bit samples
  // as native-endian uint16.
  std::span<const uint8> Bytes;
};

class FImageEncoder {
 public:
  // Empty, with OutError (when given) set, for a size outside the decoder's
  // limits or a buffer of the wrong length.
  static TOptional<std::vector<uint8>> EncodePNG(const FRawImageView& Image, FString* OutError = nullptr);
};
