#pragma once
// Targa, Photoshop's flattened image, GIF (first frame) and binary PGM/PPM,
// decoded by stb_image (Debian's libstb). We keep no decoder of our own for them.

#include "engine/image/ImageFormats/DecodedImage.h"

namespace kelvo::image {

// Targa has no signature: this checks its header the way stb_image's own test
// does, so that a file of another kind is not read as one.
bool LooksLikeTga(std::span<const uint8> Data);

// Any of the formats above. The declared size is checked before anything is
// allocated for the pixels.
bool DecodeWithStb(std::span<const uint8> Data, FDecodedImage& Out, FString& Error);

}  // namespace kelvo::image
