#include "engine/gltf/Accessor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>

namespace kelvo::gltf {

using str::Printf;

namespace {

using FElementRange = FAccessorBytes;

// An accessor without a buffer view is all zeros; this many elements at most, so
// that a count alone cannot ask for unbounded memory.
constexpr uint64 MaxElementsWithoutView = uint64(1) << 26;

// Count elements of elementSize bytes, stride apart, from offset in the view:
// checked against the view and the loaded bytes of its buffer.
TGltfResult<const uint8*> LocateInView(const FDocument& document, int32 viewIndex, uint64 offset, uint64 count,
                                       uint64 elementSize, uint64 stride, const char* what, int32 accessor) {
  const FBufferView& view = document.BufferViews[std::size_t(viewIndex)];
  if (view.Buffer < 0 || std::size_t(view.Buffer) >= document.Buffers.size()) {
    return Fail(Printf("Invalid buffer index %d", view.Buffer));
  }
  const FBuffer& buffer = document.Buffers[std::size_t(view.Buffer)];
  const uint64 loaded = buffer.Data.size();
  if (view.ByteOffset > loaded || view.ByteLength > loaded - view.ByteOffset) {
    return Fail(Printf("buffer view %d lies past the loaded bytes of its buffer", viewIndex));
  }
  if (offset > view.ByteLength || elementSize > view.ByteLength - offset ||
      (count > 0 && count - 1 > (view.ByteLength - offset - elementSize) / stride)) {
    return Fail(Printf("accessor %d%s lies past its buffer view", accessor, what));
  }
  return buffer.Data.data() + view.ByteOffset + offset;
}

// Where the accessor's own elements lie (its sparse substitutions aside).
TGltfResult<FElementRange> LocateDense(const FDocument& document, int32 index, bool bAllowNoView) {
  if (index < 0 || std::size_t(index) >= document.Accessors.size()) {
    return Fail(Printf("Invalid accessor index %d", index));
  }
  const FAccessor& accessor = document.Accessors[std::size_t(index)];
  FElementRange range;
  range.Components = ComponentCount(accessor.Type);
  range.ComponentType = accessor.ComponentType;
  range.bNormalized = accessor.bNormalized;
  // Matrices of 1- and 2-byte components have padded columns; none of our content uses them.
  if ((accessor.Type == EAccessorType::Mat2 && ComponentSize(accessor.ComponentType) == 1) ||
      (accessor.Type == EAccessorType::Mat3 && ComponentSize(accessor.ComponentType) < 4)) {
    return Fail(Printf("accessor %d: padded matrix layouts are not supported", index));
  }
  if (accessor.Count == 0) {
    return range;
  }
  const uint64 elementSize = uint64(range.Components) * ComponentSize(accessor.ComponentType);
  if (accessor.BufferView < 0 || std::size_t(accessor.BufferView) >= document.BufferViews.size()) {
    if (!bAllowNoView) {
      return Fail(Printf("accessor %d has no buffer view", index));
    }
    if (accessor.Count > MaxElementsWithoutView) {
      return Fail(Printf("accessor %d: too many elements without a buffer view", index));
    }
    range.Count = accessor.Count;  // First stays null: zeros
    range.Stride = elementSize;
    return range;
  }
  const FBufferView& view = document.BufferViews[std::size_t(accessor.BufferView)];
  const uint64 stride = view.ByteStride ? view.ByteStride : elementSize;
  if (stride < elementSize) {
    return Fail(Printf("accessor %d: byteStride is smaller than an element", index));
  }
  TGltfResult<const uint8*> first =
      LocateInView(document, accessor.BufferView, accessor.ByteOffset, accessor.Count, elementSize, stride, "", index);
  if (!first) {
    return Fail(first.Error());
  }
  range.First = first.Value();
  range.Stride = stride;
  range.Count = accessor.Count;
  return range;
}

template <class T>
T Load(const uint8* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

template <class T>
float ToFloat(T v, bool bNormalized) {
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

// count elements of comps values each into out, converted to float.
template <class T>
void ConvertElements(const uint8* first, uint64 stride, uint64 count, uint32 comps, bool bNormalized, float* out) {
  if constexpr (std::is_same_v<T, float>) {
    if (stride == comps * sizeof(float)) {
      std::memcpy(out, first, count * stride);
      return;
    }
  }
  for (uint64 e = 0; e < count; ++e, first += stride) {
    for (uint32 c = 0; c < comps; ++c) *out++ = ToFloat(Load<T>(first + c * sizeof(T)), bNormalized);
  }
}

void ConvertAny(EComponentType type, const uint8* first, uint64 stride, uint64 count, uint32 comps, bool bNormalized,
                float* out) {
  switch (type) {
    case EComponentType::Float:
      return ConvertElements<float>(first, stride, count, comps, bNormalized, out);
    case EComponentType::Byte:
      return ConvertElements<int8>(first, stride, count, comps, bNormalized, out);
    case EComponentType::UnsignedByte:
      return ConvertElements<uint8>(first, stride, count, comps, bNormalized, out);
    case EComponentType::Short:
      return ConvertElements<int16>(first, stride, count, comps, bNormalized, out);
    case EComponentType::UnsignedShort:
      return ConvertElements<uint16>(first, stride, count, comps, bNormalized, out);
    case EComponentType::UnsignedInt:
      return ConvertElements<uint32>(first, stride, count, comps, bNormalized, out);
  }
}

uint32 LoadIndex(const uint8* p, EComponentType type) {
  switch (type) {
    case EComponentType::UnsignedByte:
      return Load<uint8>(p);
    case EComponentType::UnsignedShort:
      return Load<uint16>(p);
    default:
      return Load<uint32>(p);
  }
}

// Writes the sparse substitutions of the accessor over out (Count * Components floats).
TGltfResult<bool> ApplySparse(const FDocument& document, int32 index, std::span<float> out) {
  const FAccessor& accessor = document.Accessors[std::size_t(index)];
  const FAccessorSparse& sparse = accessor.Sparse;
  if (sparse.IndicesComponentType != EComponentType::UnsignedByte &&
      sparse.IndicesComponentType != EComponentType::UnsignedShort &&
      sparse.IndicesComponentType != EComponentType::UnsignedInt) {
    return Fail(Printf("accessor %d: sparse indices are not unsigned integers", index));
  }
  const uint32 comps = ComponentCount(accessor.Type);
  const uint64 indexSize = ComponentSize(sparse.IndicesComponentType);
  const uint64 elementSize = uint64(comps) * ComponentSize(accessor.ComponentType);
  TGltfResult<const uint8*> indices = LocateInView(document, sparse.IndicesBufferView, sparse.IndicesByteOffset,
                                                   sparse.Count, indexSize, indexSize, "'s sparse indices", index);
  if (!indices) {
    return Fail(indices.Error());
  }
  TGltfResult<const uint8*> values = LocateInView(document, sparse.ValuesBufferView, sparse.ValuesByteOffset,
                                                  sparse.Count, elementSize, elementSize, "'s sparse values", index);
  if (!values) {
    return Fail(values.Error());
  }
  for (uint64 i = 0; i < sparse.Count; ++i) {
    const uint64 target = LoadIndex(indices.Value() + i * indexSize, sparse.IndicesComponentType);
    if (target >= accessor.Count) {
      return Fail(Printf("accessor %d: a sparse index is past its count", index));
    }
    ConvertAny(accessor.ComponentType, values.Value() + i * elementSize, elementSize, 1, comps, accessor.bNormalized,
               out.data() + target * comps);
  }
  return true;
}

}  // namespace

TGltfResult<FAccessorBytes> LocateAccessor(const FDocument& document, int32 accessor) {
  if (accessor >= 0 && std::size_t(accessor) < document.Accessors.size() &&
      document.Accessors[std::size_t(accessor)].bSparse) {
    return Fail(Printf("accessor %d is sparse: its bytes are not all in one place", accessor));
  }
  return LocateDense(document, accessor, false);
}

TGltfResult<uint64> AccessorFloatCount(const FDocument& document, int32 accessor) {
  TGltfResult<FElementRange> located = LocateDense(document, accessor, true);
  if (!located) {
    return Fail(located.Error());
  }
  return document.Accessors[std::size_t(accessor)].Count * located.Value().Components;
}

TGltfResult<bool> ReadAccessorFloatsInto(const FDocument& document, int32 accessor, std::span<float> out) {
  TGltfResult<FElementRange> located = LocateDense(document, accessor, true);
  if (!located) {
    return Fail(located.Error());
  }
  const FAccessor& a = document.Accessors[std::size_t(accessor)];
  const FElementRange& r = located.Value();
  if (out.size() != a.Count * r.Components) {
    return Fail(Printf("accessor %d: wrong output size", accessor));
  }
  if (r.First) {
    ConvertAny(r.ComponentType, r.First, r.Stride, r.Count, r.Components, r.bNormalized, out.data());
  } else {
    std::fill(out.begin(), out.end(), 0.0f);
  }
  if (a.bSparse) {
    return ApplySparse(document, accessor, out);
  }
  return true;
}

TGltfResult<std::vector<float>> ReadAccessorFloats(const FDocument& document, int32 accessor) {
  TGltfResult<uint64> count = AccessorFloatCount(document, accessor);
  if (!count) {
    return Fail(count.Error());
  }
  std::vector<float> out(count.Value());
  TGltfResult<bool> read = ReadAccessorFloatsInto(document, accessor, out);
  if (!read) {
    return Fail(read.Error());
  }
  return out;
}

TGltfResult<std::vector<uint32>> ReadAccessorUInts(const FDocument& document, int32 accessor) {
  TGltfResult<FElementRange> located = LocateAccessor(document, accessor);
  if (!located) {
    return Fail(located.Error());
  }
  const FElementRange& r = located.Value();
  if (r.ComponentType != EComponentType::UnsignedByte && r.ComponentType != EComponentType::UnsignedShort &&
      r.ComponentType != EComponentType::UnsignedInt) {
    return Fail(Printf("accessor %d: component type %d is not an unsigned integer", accessor, int32(r.ComponentType)));
  }
  const uint32 size = ComponentSize(r.ComponentType);
  std::vector<uint32> out;
  out.reserve(r.Count * r.Components);
  for (uint64 e = 0; e < r.Count; ++e) {
    const uint8* element = r.First + e * r.Stride;
    for (uint32 c = 0; c < r.Components; ++c) {
      const uint8* p = element + c * size;
      out.push_back(size == 1 ? Load<uint8>(p) : size == 2 ? Load<uint16>(p) : Load<uint32>(p));
    }
  }
  return out;
}

TGltfResult<std::vector<uint32>> ReadPrimitiveIndices(const FDocument& document, const FPrimitive& primitive) {
  const int32 position = primitive.FindAttribute("POSITION");
  uint64 vertexCount = 0;
  if (position >= 0) {
    TGltfResult<FElementRange> located = LocateDense(document, position, true);
    if (!located) {
      return Fail(located.Error());
    }
    vertexCount = located.Value().Count;
  }
  if (primitive.Indices < 0) {
    if (primitive.Mode != EPrimitiveMode::Triangles) {
      return Fail("a non-indexed primitive that is not made of triangles");
    }
    if (position < 0) {
      return Fail("a non-indexed primitive without POSITION");
    }
    if (vertexCount > std::numeric_limits<uint32>::max()) {
      return Fail("too many vertices for 32-bit indices");
    }
    std::vector<uint32> out(vertexCount);
    std::iota(out.begin(), out.end(), 0u);
    return out;
  }
  const FAccessor& accessor = document.Accessors[std::size_t(primitive.Indices)];
  if (accessor.Type != EAccessorType::Scalar) {
    return Fail("the indices accessor is not SCALAR");
  }
  TGltfResult<std::vector<uint32>> indices = ReadAccessorUInts(document, primitive.Indices);
  if (indices && position >= 0) {
    for (const uint32 i : indices.Value()) {
      if (i >= vertexCount) {
        return Fail(Printf("index %u is past the %llu vertices", i, static_cast<unsigned long long>(vertexCount)));
      }
    }
  }
  return indices;
}

}  // namespace kelvo::gltf
