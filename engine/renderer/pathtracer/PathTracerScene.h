#pragma once
// The scene as the path tracer traces it: one Embree triangle geometry per
// FRenderMesh (the geometry id is the mesh index) and the interpolation of
// the mesh's vertex attributes at a hit.

#include <vector>

#include "engine/core/String.h"
#include "engine/renderer/RenderScene.h"
#include "engine/renderer/EmbreeHandles.h"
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

// A geometry fingerprint of a mesh: its positions and triangles.
uint64 MeshGeometryFingerprint(const FRenderMesh& Mesh);

class FPathTracerScene {
 public:
  // Makes the scene trace InScene, which must outlive the traces. The Embree
  // scene is kept from the last call while every mesh has the same geometry
  // (by fingerprint); otherwise the meshes whose geometry changed are copied
  // anew and the scene is committed again. False with Error set when Embree
  // cannot be started or refuses the scene.
  bool Build(const FRenderScene& InScene, FString& Error);
  // How many times Build committed an Embree scene.
  int32 GetCommitCount() const noexcept { return CommitCount; }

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
  struct FMeshGeometry {
    uint64 Fingerprint = 0;
    FEmbreeGeometry Geometry;  // none for a mesh that cannot be traced
  };
  bool MakeGeometry(const FRenderMesh& M, FMeshGeometry& Out, FString& Error) const;

  const std::vector<FRenderMesh>* Meshes = nullptr;
  const std::vector<FRenderMaterial>* Materials = nullptr;
  FEmbreeDevice Device;
  FEmbreeScene Scene;
  std::vector<FMeshGeometry> Geometries;  // one per mesh of the committed scene
  int32 CommitCount = 0;
  bool bAllShadowsOpaque = true;
};

}  // namespace kelvo::renderer::pathtracer
