#pragma once
// A digest of what the world's views would be gathered from, read without
// copying a vertex: each shown actor and mesh section (its transform, sizes,
// buffers and ends, its material's resolved values), the lights and the
// backdrops. Its cost grows with the number of components and materials, not
// with the triangles; a view whose camera and world digest stay the same
// needs no new scene snapshot. The camera is left out so that one walk of the
// world serves every view.

#include "engine/core/Types.h"

class UWorld;

namespace kelvo::render {

uint64 WorldInputsDigest(const UWorld& World);

}  // namespace kelvo::render
