/*
 * Flattens one scene of a document into a list of nodes, each with its parent and world matrix.
 * WalkScene works from its own stack, whose entries carry the parent's world matrix until they are
 * popped. Multiply then combines that matrix with the node's local one, and the result is passed
 * on to the children.
 */
#include "engine/gltf/SceneWalk.h"

namespace kelvo::gltf {

// Matrices are column-major: element (row, col) sits at col * 4 + row, and b is applied to a
// column vector before a.
FMatrix4 Multiply(const FMatrix4& a, const FMatrix4& b) noexcept {
  FMatrix4 out{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += a[std::size_t(k * 4 + row)] * b[std::size_t(col * 4 + k)];
      }
      out[std::size_t(col * 4 + row)] = sum;
    }
  }
  return out;
}

TGltfResult<std::vector<FWalkedNode>> WalkScene(const FDocument& document, int32 scene) {
  if (scene < 0 || std::size_t(scene) >= document.Scenes.size()) {
    return Fail(str::Printf("Invalid scene index %d", scene));
  }
  std::vector<bool> visited(document.Nodes.size(), false);
  std::vector<FWalkedNode> out;
  // Explicit stack, children pushed in reverse so they pop in document order.
  std::vector<FWalkedNode> pending;
  const std::vector<int32>& roots = document.Scenes[std::size_t(scene)].Nodes;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    pending.push_back(FWalkedNode{*it, -1, IdentityMatrix4});
  }
  while (!pending.empty()) {
    FWalkedNode current = pending.back();
    pending.pop_back();
    if (current.Node < 0 || std::size_t(current.Node) >= document.Nodes.size()) {
      return Fail(str::Printf("Invalid node index %d", current.Node));
    }
    // Nodes are marked when popped, not when pushed, so a node listed twice keeps the first parent
    // met in document order, and a cycle ends here.
    if (visited[std::size_t(current.Node)]) {
      continue;
    }
    visited[std::size_t(current.Node)] = true;
    const FNode& node = document.Nodes[std::size_t(current.Node)];
    current.World = Multiply(current.World, node.LocalMatrix());
    out.push_back(current);
    for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it) {
      pending.push_back(FWalkedNode{*it, current.Node, current.World});
    }
  }
  return out;
}

}  // namespace kelvo::gltf
