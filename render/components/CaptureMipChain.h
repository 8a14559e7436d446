#pragma once
// The capture component's own mip chain: each level halves the one above
// (an odd last row or column is dropped) by a truncating 2 x 2 average of
// every channel, read at the texture format's real size per pixel.

#include "engine/image/Texture.h"

namespace kelvo::render {

// At most this many levels below mip 0.
inline constexpr int32 MaxGeneratedMips = 16;

// Replaces every level below mip 0 with levels made from mip 0, while both
// sides of the last level are at least 2. False, leaving the data as it was,
// for a format without a size per pixel or a mip 0 whose bytes do not match
// its size.
bool BuildMipChain(FTexturePlatformData& PlatformData);

}  // namespace kelvo::render
