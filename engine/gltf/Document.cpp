/*
 * Answers questions about the parsed document model: a node's local transform, a primitive's
 * accessor index, and the component count and size whose product is an element's byte size without
 * padding. The functions only read their arguments and share no state.
 */
#include "engine/gltf/Document.h"

namespace kelvo::gltf {

FMatrix4 FNode::LocalMatrix() const {
  if (bHasMatrix) {
    return Matrix;
  }
  // The formulas below give a rotation for a unit quaternion; nothing here normalizes it. The
  // default 0, 0, 0, 1 puts 1 on the diagonal, leaving scale and translation alone.
  const double x = Rotation[0], y = Rotation[1], z = Rotation[2], w = Rotation[3];
  // Rotation columns, each scaled, then the translation column.
  FMatrix4 m = {(1 - 2 * (y * y + z * z)) * Scale[0],
                (2 * (x * y + z * w)) * Scale[0],
                (2 * (x * z - y * w)) * Scale[0],
                0,
                (2 * (x * y - z * w)) * Scale[1],
                (1 - 2 * (x * x + z * z)) * Scale[1],
                (2 * (y * z + x * w)) * Scale[1],
                0,
                (2 * (x * z + y * w)) * Scale[2],
                (2 * (y * z - x * w)) * Scale[2],
                (1 - 2 * (x * x + y * y)) * Scale[2],
                0,
                Translation[0],
                Translation[1],
                Translation[2],
                1};
  return m;
}

// Returns -1 for a missing name, so test the result before using it as an index.
int32 FPrimitive::FindAttribute(std::string_view name) const {
  const auto it = Attributes.find(name);
  return it == Attributes.end() ? -1 : it->second;
}

// A Vec3 of Float takes 3 * 4 = 12 bytes.
uint32 ComponentCount(EAccessorType type) noexcept {
  switch (type) {
    case EAccessorType::Scalar:
      return 1;
    case EAccessorType::Vec2:
      return 2;
    case EAccessorType::Vec3:
      return 3;
    case EAccessorType::Vec4:
      return 4;
    case EAccessorType::Mat2:
      return 4;
    case EAccessorType::Mat3:
      return 9;
    case EAccessorType::Mat4:
      return 16;
  }
  return 1;
}

uint32 ComponentSize(EComponentType type) noexcept {
  switch (type) {
    case EComponentType::Byte:
    case EComponentType::UnsignedByte:
      return 1;
    case EComponentType::Short:
    case EComponentType::UnsignedShort:
      return 2;
    case EComponentType::UnsignedInt:
    case EComponentType::Float:
      return 4;
  }
  return 4;
}

}  // namespace kelvo::gltf
