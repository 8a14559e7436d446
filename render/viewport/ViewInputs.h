#pragma once
// A digest of what a view would be gathered from, read without copying a
// vertex: the camera, each shown actor and mesh section (its transform,
// sizes, buffers and ends, its material's resolved values), the lights and
// the backdrops. Its cost grows with the number of components and materials,
// not with the triangles; a view whose digest stays the same needs no new
// scene snapshot.

#include "engine/core/Types.h"
#include "engine/framework/CameraComponent.h"

class UWorld;

namespace kelvo::render {

uint64 ViewInputsDigest(const UWorld& World, const FMinimalViewInfo& View);

}  // namespace kelvo::render
