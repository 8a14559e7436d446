#pragma once
// The scene as the path tracer traces it: one Embree triangle geometry per
// FRenderMesh (the geometry id is the mesh index) and the interpolation of
// the mesh's vertex attributes at a hit.

#include <vector>

#include "engine/core/String.h"
#include "engine/renderer/RenderScene.h"
#include "engine/renderer/pathtracer/EmbreeHandles.h"
#include "engine/renderer/pathtracer/PathMath.h"

namespace kelvo::renderer::pathtracer {

struct FRayHit {
  float T = 0.0f;
  uint32 MeshIndex = 0;
  uint32 PrimIndex = 0;
  float U = 0.0f, V = 0.0f;  // barycentrics of vertices 1 and 2
};

// Everything the shading needs at a hit.
struct FSurfacePoint {
  FVec3f Position;
  FVec3f GeometricNormal;  // unit; on the side the interpolated normals point to
  FVec3f ShadingNormal;    // unit, interpolated (or the geometric normal)
  FVec3f Tangent;          // unit, orthogonal to the shading normal
  float BitangentSign = 1.0f;
  FVec2f UV;
  FLinearColor Color{1, 1, 1, 1};
  uint32 MeshIndex = 0;
  // The ray arrived from behind the face (its winding normal turned to the
  // vertex normals): what a one-sided material hides from the camera.
  bool bBackFacing = false;
};

class FPathTracerScene {
 public:
  // False with Error set when Embree cannot be started or refuses the scene.
  bool Build(const FRenderScene& Scene, FString& Error);

  bool Intersect(const FVec3f& Origin, const FVec3f& Direction, float TFar, FRayHit& Out) const;
  // Any hit before TFar, without regard to materials.
  bool Occluded(const FVec3f& Origin, const FVec3f& Direction, float TFar) const;
  FSurfacePoint Interpolate(const FRayHit& Hit, const FVec3f& RayDirection) const;

  const FRenderMesh& Mesh(uint32 MeshIndex) const { return (*Meshes)[MeshIndex]; }
  // The mesh's material, or the rasteriser's default one for -1 or a bad index.
  const FRenderMaterial& MaterialOf(uint32 MeshIndex) const;
  // True when every mesh stops shadow rays outright (opaque and casting), so
  // shadow rays can stop at the first hit.
  bool AllShadowsOpaque() const noexcept { return bAllShadowsOpaque; }

 private:
  const std::vector<FRenderMesh>* Meshes = nullptr;
  const std::vector<FRenderMaterial>* Materials = nullptr;
  FEmbreeDevice Device;
  FEmbreeScene Scene;
  bool bAllShadowsOpaque = true;
};

}  // namespace kelvo::renderer::pathtracer
