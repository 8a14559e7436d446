#pragma once
// The common PNG layouts (8-bit grey, grey with alpha, RGB and RGBA, not
// interlaced, no palette or transparency chunk) decoded in one pass over the
// whole file: the image data is inflated at once by libdeflate into a buffer
// of its known size, then unfiltered and turned into BGRA row by row.
// Textures are nearly always such files, and libpng's streaming inflate is
// most of their import time.

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

// False, with Out left empty, for any file this path does not take: another
// layout, a damaged chunk or checksum, too much or too little image data.
// libpng then decodes it (or reports what is wrong with it).
bool DecodePngWholeBuffer(std::span<const uint8> Data, FDecodedImage& Out);

}  // namespace kelvo::image
