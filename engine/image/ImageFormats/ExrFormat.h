#pragma once
// OpenEXR through the library's RGBA interface (half or float channels).

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

// Fills both LinearRGBA and BGRA.
bool DecodeExr(std::span<const uint8> Data, FDecodedImage& Out, FString& Error);

}  // namespace kelvo::image
