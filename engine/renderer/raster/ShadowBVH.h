#pragma once
// Shadows are ray-cast, not shadow-mapped: a bounding volume hierarchy over
// every shadow-casting triangle answers "is anything between here and the
// light". That costs more per pixel than a shadow map but needs no per-light
// resolution or bias tuning and treats point, spot, rect and directional
// lights alike.

#include <functional>
#include <vector>

#include "engine/core/Types.h"
#include "engine/renderer/RenderMath.h"

namespace kelvo::renderer {

class FShadowBVH {
 public:
  struct FTriangle {
    FVec3f V0, E1, E2;  // corner and the two edges from it
    uint32 Id = 0;      // the caller's id, handed to the filter
  };
  // Says whether a hit at barycentric (U, V) of the triangle with this id really blocks light
  // (masked materials cut holes); null means every hit blocks.
  using FHitFilter = std::function<bool(uint32 Id, float U, float V)>;

  FShadowBVH() = default;
  explicit FShadowBVH(std::vector<FTriangle> Triangles);

  bool Empty() const noexcept { return Tris.empty(); }
  // True when a triangle crosses the segment Origin + t * Direction, 0 < t < MaxT.
  bool Occluded(const FVec3f& Origin, const FVec3f& Direction, float MaxT, const FHitFilter* Filter = nullptr) const;

 private:
  struct FNode {
    float Min[3], Max[3];
    uint32 First = 0;  // leaf: first triangle; inner: right child (left is the next node)
    uint32 Count = 0;  // triangles in a leaf, 0 for an inner node
  };
  struct FBuildItem;
  uint32 Build(uint32 Begin, uint32 End, std::vector<FBuildItem>& Items, int32 Depth);

  std::vector<FTriangle> Tris;
  std::vector<FNode> Nodes;
};

}  // namespace kelvo::renderer
