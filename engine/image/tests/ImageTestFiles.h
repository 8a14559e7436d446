#pragma once
// Writers for the small image files the decoder tests feed back in.

#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace kelvo::image::test {

using FBytes = std::vector<uint8>;

struct FPngSpec {
  uint32 Width = 0;
  uint32 Height = 0;
  int ColorType = 0;  // PNG_COLOR_TYPE_*
  int BitDepth = 8;
  bool bInterlaced = false;
  FBytes Rows;          // packed rows as the file stores them, top to bottom
  FBytes Palette;       // RGB triples, palette images only
  FBytes Transparency;  // tRNS alpha per palette entry
  int Filters = -1;     // PNG_FILTER_* mask for the rows; -1 leaves libpng's choice
  // Bytes per deflate buffer; small ones split the image data over many IDAT
  // chunks. 0 leaves libpng's size.
  size_t CompressionBuffer = 0;
  int ColourKey = -1;  // a tRNS colour key (every channel this value) for grey or RGB; -1 none
};
FBytes WritePng(const FPngSpec& Spec);

// Components: 3 (RGB samples), 1 (grey) or 4 (CMYK, stored as given).
FBytes WriteJpeg(int Width, int Height, int Components, const FBytes& Samples);

// A PNG signature, an IHDR chunk with a valid checksum and an empty IDAT chunk; no pixels.
FBytes PngHeaderOnly(uint32 Width, uint32 Height);

struct FExrPixel {
  float R, G, B, A;
};
// Half channels through the RGBA writer (data window starting at the origin given),
// or 32-bit float channels (window at 0, 0).
FBytes WriteExr(int Width, int Height, const std::vector<FExrPixel>& Pixels, bool bFloatChannels, int OriginX = 0,
                int OriginY = 0);

void PutU16(FBytes& Out, size_t At, uint32 Value);
void PutU32(FBytes& Out, size_t At, uint32 Value);

}  // namespace kelvo::image::test
