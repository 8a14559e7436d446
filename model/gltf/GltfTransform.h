#pragma once
// A glTF node's local transform in engine space: glTF is right-handed, Y up, in
// metres; the engine is left-handed, Z up, in centimetres.

#include "engine/core/Transform.h"
#include "engine/gltf/Document.h"

namespace kelvo::gltfimport {

// (x, y, z) -> (x, z, y); positions are also scaled by 100.
FVector ConvertPosition(float X, float Y, float Z);
FVector ConvertDirection(float X, float Y, float Z);

// The node's "matrix" split into rotation, translation and scale, each then
// replaced by the node's own "translation", "rotation" or "scale" when that
// differs from its default.
FTransform ConvertNodeTransform(const gltf::FNode& Node);

}  // namespace kelvo::gltfimport
