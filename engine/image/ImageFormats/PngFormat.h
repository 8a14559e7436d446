#pragma once
// PNG through libpng: 1 to 16 bits, palette, grey, alpha, interlaced.

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

bool DecodePng(std::span<const uint8> Data, FDecodedImage& Out, FString& Error);

}  // namespace kelvo::image
