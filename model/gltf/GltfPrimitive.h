#pragma once
// One triangle primitive's vertex and index data, converted to engine space and
// ready for a mesh section. Every accessor is range-checked before it is read.

#include <optional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/gltf/Document.h"

namespace kelvo::gltfimport {

// 8-bit RGBA rounded from linear values, without sRGB conversion.
FColor QuantizeRound(float R, float G, float B, float A);

// What the primitive's material asks of its vertices.
struct FPrimitiveOptions {
  // The TEXCOORD set the material's textures sample; it becomes UV0 (the
  // renderer samples UV0), and TEXCOORD_0 takes its place.
  int32 UVSet = 0;
  // The TEXCOORD set of a normal map, or -1 without one: tangents are made from
  // it when the file has none.
  int32 TangentUVSet = -1;
  // Budgets: a primitive that would need more is refused before it is built.
  uint64 MaxVertices = ~uint64(0);
  uint64 MaxIndices = ~uint64(0);
};

// The options for a primitive drawn with the given material (none: -1).
FPrimitiveOptions OptionsForMaterial(const gltf::FDocument& Document, int32 MaterialIndex);

// A section in the mesh component's own layout, in engine space: colours keep
// their 8-bit quantisation; UV set 0 is the one the material samples.
struct FSectionData {
  FProcMeshVertexBuffer Vertices;
  std::vector<uint32> Indices;
};

// Nothing when the primitive makes no section: not made of triangles (lists,
// strips and fans are triangulated), no usable "POSITION", no vertices, no
// triangles, or an index past the vertices. A primitive without "indices" uses
// its vertices in order. Without usable normals every triangle gets its own
// three vertices with the face normal. OutWarning, when given, receives why a
// primitive that looked readable was refused.
std::optional<FSectionData> ReadTrianglePrimitive(const gltf::FDocument& Document, const gltf::FPrimitive& Primitive,
                                                  const FPrimitiveOptions& Options = {}, FString* OutWarning = nullptr);

}  // namespace kelvo::gltfimport
