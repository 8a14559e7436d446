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

struct FSectionData {
  std::vector<FVector> Positions;
  std::vector<int32> Indices;
  // Empty or one entry per position.
  std::vector<FVector> Normals;
  std::vector<FVector2D> UV0;
  std::vector<FColor> Colors;
  std::vector<FProcMeshTangent> Tangents;
};

// Nothing when the primitive makes no section: not triangles, no usable
// "POSITION", no vertices or no indices. A primitive without "indices" uses its
// vertices in order.
std::optional<FSectionData> ReadTrianglePrimitive(const gltf::FDocument& Document, const gltf::FPrimitive& Primitive);

}  // namespace kelvo::gltfimport
