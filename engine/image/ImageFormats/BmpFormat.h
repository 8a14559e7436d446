#pragma once
// Windows bitmaps: uncompressed 8-bit (palette), 24-bit and 32-bit, bottom-up or top-down.

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

bool DecodeBmp(std::span<const uint8> Data, FDecodedImage& Out, FString& Error);

}  // namespace kelvo::image
