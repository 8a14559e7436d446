#pragma once
// Radiance RGBE images ("#?RADIANCE" / "#?RGBE"), flat or run-length scanlines,
// stored top to bottom, left to right ("-Y h +X w").

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

// Fills both LinearRGBA and BGRA.
bool DecodeHdr(std::span<const uint8> Data, FDecodedImage& Out, FString& Error);

}  // namespace kelvo::image
