#pragma once
// Per-frame data the rasteriser derives from a scene mesh: a tangent frame
// where the mesh has none (from its UVs), and face normals.

#include <vector>

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

// Per-vertex tangents (xyz, w = bitangent sign with B = cross(N, T) * w)
// accumulated from the UV gradients of the triangles around each vertex;
// any vector perpendicular to the normal where the UVs say nothing.
// Needs Normals; returns an empty list when the mesh has none.
std::vector<FVec4f> GenerateTangents(const FRenderMesh& Mesh);

// Unit normal of triangle T from its winding: Cross(P1 - P0, P2 - P0), which
// faces the viewer for triangles that run clockwise on screen (the engine's
// front faces). Zero for a degenerate triangle.
FVec3f WindingNormal(const FRenderMesh& Mesh, size_t T);

// The face normal turned to agree with the vertex normals when the mesh has them.
FVec3f FaceNormal(const FRenderMesh& Mesh, size_t T);

}  // namespace kelvo::renderer
