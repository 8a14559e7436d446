#pragma once
// assimp's meshes and node transforms in engine space: assimp is right-handed
// with Y up, the engine left-handed with Z up, so Y and Z trade places.

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/framework/ProceduralMeshComponent.h"

struct aiMesh;

namespace kelvo::assimpimport {

struct FMeshSectionData {
  std::vector<FVector> Vertices;
  std::vector<int32> Triangles;
  std::vector<FVector> Normals;
  std::vector<FVector2D> UV0;
  std::vector<FLinearColor> Colors;
  std::vector<FProcMeshTangent> Tangents;
};

// Positions are scaled by Scale; faces that are not triangles, or that name a
// vertex the mesh does not have, are dropped.
FMeshSectionData ConvertMesh(const aiMesh& Mesh, float Scale);

// The node's local transform (translation not scaled), with the same axis
// swap as the glTF importer applies to its nodes.
FTransform ConvertNodeTransform(const float (&RowMajor)[16]);

}  // namespace kelvo::assimpimport
