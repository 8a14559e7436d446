#pragma once
// Shadows are ray-cast, not shadow-mapped: a bounding volume hierarchy over
// every shadow-casting triangle (Embree's) answers "is anything between here
// and the light". That costs more per pixel than a shadow map but needs no
// per-light resolution or bias tuning and treats point, spot, rect and
// directional lights alike, and the environment's occlusion rays use it too.

#include <functional>
#include <memory>
#include <span>

#include "engine/core/Types.h"
#include "engine/renderer/RenderMath.h"

namespace kelvo::renderer {

class FShadowBVH {
 public:
  // One mesh as the BVH reads it: its corners and its triangles' corner indices (3 per triangle).
  struct FMesh {
    std::span<const FVec3f> Positions;
    std::span<const uint32> Indices;
  };
  // Says whether a hit at barycentric (U, V) of triangle Tri of mesh Mesh (indices into the
  // meshes the BVH was built from) really blocks light (masked materials cut holes); null
  // means every hit blocks.
  using FHitFilter = std::function<bool(uint32 Mesh, uint32 Tri, float U, float V)>;

  FShadowBVH();
  // Triangles with a corner index out of range or a non-finite corner are left out.
  explicit FShadowBVH(std::span<const FMesh> Meshes);
  FShadowBVH(FShadowBVH&&) noexcept;
  FShadowBVH& operator=(FShadowBVH&&) noexcept;
  ~FShadowBVH();

  bool Empty() const noexcept { return !Embree; }
  // A box (a little widened) around every triangle; false when empty. No ray
  // that misses it is occluded.
  bool Bounds(FVec3f& OutLo, FVec3f& OutHi) const;
  // True when a triangle crosses the segment Origin + t * Direction, 0 < t < MaxT.
  bool Occluded(const FVec3f& Origin, const FVec3f& Direction, float MaxT, const FHitFilter* Filter = nullptr) const;
  // Four rays from one point at once (traced as a packet): OutOccluded[K]
  // as Occluded(Origin, Directions[K], MaxT, Filter) would answer.
  void Occluded4(const FVec3f& Origin, const FVec3f (&Directions)[4], float MaxT, const FHitFilter* Filter,
                 bool (&OutOccluded)[4]) const;

 private:
  struct FEmbree;
  std::unique_ptr<FEmbree> Embree;  // null when no triangle is left
};

}  // namespace kelvo::renderer
