#pragma once
// Box-filtered mip levels from 8-bit pixels: each level is the truncated
// average of 2x2 blocks of the one above; an odd last column or row is dropped.

#include <vector>

#include "engine/image/Texture.h"

namespace kelvo::importer {

inline constexpr int32 MaxGeneratedMips = 16;

// Appends up to MaxLevels levels below Top (BlockBytes bytes per pixel) while
// both sides of the level above are at least 2. Nothing for a Top whose bytes
// do not cover its size.
void AppendMipLevels(const FTexture2DMipMap& Top, int32 BlockBytes, int32 MaxLevels,
                     std::vector<FTexture2DMipMap>& OutLevels);

}  // namespace kelvo::importer
