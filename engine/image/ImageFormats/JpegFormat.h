#pragma once
// JPEG through libjpeg-turbo: colour, grey and Adobe CMYK.

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

bool DecodeJpeg(std::span<const uint8> Data, FDecodedImage& Out, FString& Error);

}  // namespace kelvo::image
