#pragma once
// Reading accessor data out of loaded buffers, every range checked in 64 bits.

#include <span>
#include <vector>

#include "engine/gltf/Document.h"
#include "engine/gltf/Result.h"

namespace kelvo::gltf {

// Where an accessor's elements lie in its loaded buffer, every range checked:
// element e starts at First + e * Stride and holds Components values.
struct FAccessorBytes {
  const uint8* First = nullptr;  // null when Count is 0
  uint64 Stride = 0;
  uint64 Count = 0;
  uint32 Components = 0;
  EComponentType ComponentType = EComponentType::Float;
  bool bNormalized = false;
};

// Refuses sparse accessors and accessors without a buffer view.
TGltfResult<FAccessorBytes> LocateAccessor(const FDocument& document, int32 accessor);

// Count * components floats; normalized integers map to [0, 1] or [-1, 1], other
// integers keep their value. Any byte stride; an accessor without a buffer view
// reads as zeros; sparse substitutions are applied.
TGltfResult<std::vector<float>> ReadAccessorFloats(const FDocument& document, int32 accessor);
// How many floats ReadAccessorFloats gives, checked without reading them.
TGltfResult<uint64> AccessorFloatCount(const FDocument& document, int32 accessor);
// The same into caller storage of exactly that many floats.
TGltfResult<bool> ReadAccessorFloatsInto(const FDocument& document, int32 accessor, std::span<float> out);
// Unsigned integer components only (signed and float types are refused).
TGltfResult<std::vector<uint32>> ReadAccessorUInts(const FDocument& document, int32 accessor);
// The primitive's indices; a non-indexed triangle primitive gets 0..N-1 over its positions.
TGltfResult<std::vector<uint32>> ReadPrimitiveIndices(const FDocument& document, const FPrimitive& primitive);

}  // namespace kelvo::gltf
