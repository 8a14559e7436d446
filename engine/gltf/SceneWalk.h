#pragma once
// Depth-first walk of a scene's node tree with world matrices.

#include <vector>

#include "engine/gltf/Document.h"
#include "engine/gltf/Result.h"

namespace kelvo::gltf {

struct FWalkedNode {
  int32 Node = -1;
  int32 Parent = -1;  // -1 for a root of the scene
  FMatrix4 World = IdentityMatrix4;
};

FMatrix4 Multiply(const FMatrix4& a, const FMatrix4& b) noexcept;

// Parents before children, in document order. A node reached twice (shared or
// cyclic) is visited once per walk.
TGltfResult<std::vector<FWalkedNode>> WalkScene(const FDocument& document, int32 scene);

}  // namespace kelvo::gltf
