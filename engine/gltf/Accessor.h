#pragma once
// Reading accessor data out of loaded buffers, every range checked in 64 bits.

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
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
// The accessor's own elements whether it is sparse or not; First is null (all
// zeros) for an accessor without a buffer view.
TGltfResult<FAccessorBytes> LocateDenseElements(const FDocument& document, int32 accessor);

// Where a sparse accessor's substitutions lie, both ranges checked (the
// indices themselves are checked as they are read).
struct FSparseBytes {
  const uint8* Indices = nullptr;
  EComponentType IndexType = EComponentType::UnsignedInt;
  const uint8* Values = nullptr;
  uint64 Count = 0;
};
// Count 0 for an accessor that is not sparse.
TGltfResult<FSparseBytes> LocateSparse(const FDocument& document, int32 accessor);

// Hands every element of the accessor to Write(element index, const float*
// values) in order, converted as ReadAccessorFloats converts them, then each
// sparse substitution for the element it replaces. Nothing is allocated: the
// caller writes straight into its own layout.
template <class TWrite>
TGltfResult<bool> ReadAccessorElements(const FDocument& document, int32 accessor, TWrite&& write);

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

namespace detail {

template <class T>
float ComponentToFloat(const uint8* p, bool bNormalized) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  if constexpr (std::is_same_v<T, float>) {
    return v;
  } else if constexpr (std::is_same_v<T, uint32>) {
    return float(bNormalized ? double(v) / 4294967295.0 : double(v));
  } else {
    if (!bNormalized) return float(v);
    constexpr float Max = float(std::numeric_limits<T>::max());
    return std::is_signed_v<T> ? std::max(float(v) / Max, -1.0f) : float(v) / Max;
  }
}

// count elements from first, stride apart, each handed to write as floats.
template <class T, class TWrite>
void VisitElements(const uint8* first, uint64 stride, uint64 count, uint32 comps, bool bNormalized, uint64 index,
                   TWrite& write) {
  float values[16];
  for (uint64 e = 0; e < count; ++e, first += stride) {
    for (uint32 c = 0; c < comps; ++c) values[c] = ComponentToFloat<T>(first + c * sizeof(T), bNormalized);
    write(index + e, static_cast<const float*>(values));
  }
}

template <class TWrite>
void VisitAny(EComponentType type, const uint8* first, uint64 stride, uint64 count, uint32 comps, bool bNormalized,
              uint64 index, TWrite& write) {
  switch (type) {
    case EComponentType::Float:
      return VisitElements<float>(first, stride, count, comps, bNormalized, index, write);
    case EComponentType::Byte:
      return VisitElements<int8>(first, stride, count, comps, bNormalized, index, write);
    case EComponentType::UnsignedByte:
      return VisitElements<uint8>(first, stride, count, comps, bNormalized, index, write);
    case EComponentType::Short:
      return VisitElements<int16>(first, stride, count, comps, bNormalized, index, write);
    case EComponentType::UnsignedShort:
      return VisitElements<uint16>(first, stride, count, comps, bNormalized, index, write);
    case EComponentType::UnsignedInt:
      return VisitElements<uint32>(first, stride, count, comps, bNormalized, index, write);
  }
}

uint64 LoadSparseIndex(const uint8* p, EComponentType type);

}  // namespace detail

template <class TWrite>
TGltfResult<bool> ReadAccessorElements(const FDocument& document, int32 accessor, TWrite&& write) {
  TGltfResult<FAccessorBytes> dense = LocateDenseElements(document, accessor);
  if (!dense) {
    return Fail(dense.Error());
  }
  TGltfResult<FSparseBytes> sparse = LocateSparse(document, accessor);
  if (!sparse) {
    return Fail(sparse.Error());
  }
  const FAccessorBytes& r = dense.Value();
  if (r.First) {
    detail::VisitAny(r.ComponentType, r.First, r.Stride, r.Count, r.Components, r.bNormalized, 0, write);
  } else {
    const float zeros[16] = {};
    for (uint64 e = 0; e < r.Count; ++e) write(e, static_cast<const float*>(zeros));
  }
  const FSparseBytes& s = sparse.Value();
  const uint64 indexSize = ComponentSize(s.IndexType);
  const uint64 elementSize = uint64(r.Components) * ComponentSize(r.ComponentType);
  for (uint64 i = 0; i < s.Count; ++i) {
    const uint64 target = detail::LoadSparseIndex(s.Indices + i * indexSize, s.IndexType);
    if (target >= r.Count) {
      return Fail(str::Printf("accessor %d: a sparse index is past its count", accessor));
    }
    detail::VisitAny(r.ComponentType, s.Values + i * elementSize, elementSize, 1, r.Components, r.bNormalized, target,
                     write);
  }
  return true;
}

}  // namespace kelvo::gltf
