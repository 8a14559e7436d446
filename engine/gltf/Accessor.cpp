#include "engine/gltf/Accessor.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kelvo::gltf {

using str::Printf;

namespace {

using FElementRange = FAccessorBytes;

// Where the accessor's elements lie, checked against its view and the loaded bytes.
TGltfResult<FElementRange> Locate(const FDocument& document, int32 index) {
  if (index < 0 || std::size_t(index) >= document.Accessors.size()) {
    return Fail(Printf("Invalid accessor index %d", index));
  }
  const FAccessor& accessor = document.Accessors[std::size_t(index)];
  FElementRange range;
  range.Components = ComponentCount(accessor.Type);
  range.ComponentType = accessor.ComponentType;
  range.bNormalized = accessor.bNormalized;
  if (accessor.bSparse) {
    return Fail(Printf("accessor %d is sparse, which is not supported", index));
  }
  // Matrices of 1- and 2-byte components have padded columns; none of our content uses them.
  if ((accessor.Type == EAccessorType::Mat2 && ComponentSize(accessor.ComponentType) == 1) ||
      (accessor.Type == EAccessorType::Mat3 && ComponentSize(accessor.ComponentType) < 4)) {
    return Fail(Printf("accessor %d: padded matrix layouts are not supported", index));
  }
  if (accessor.Count == 0) {
    return range;
  }
  if (accessor.BufferView < 0 || std::size_t(accessor.BufferView) >= document.BufferViews.size()) {
    return Fail(Printf("accessor %d has no buffer view", index));
  }
  const FBufferView& view = document.BufferViews[std::size_t(accessor.BufferView)];
  if (view.Buffer < 0 || std::size_t(view.Buffer) >= document.Buffers.size()) {
    return Fail(Printf("Invalid buffer index %d", view.Buffer));
  }
  const FBuffer& buffer = document.Buffers[std::size_t(view.Buffer)];
  const uint64 loaded = buffer.Data.size();
  if (view.ByteOffset > loaded || view.ByteLength > loaded - view.ByteOffset) {
    return Fail(Printf("buffer view %d lies past the loaded bytes of its buffer", accessor.BufferView));
  }
  const uint64 elementSize = uint64(range.Components) * ComponentSize(accessor.ComponentType);
  const uint64 stride = view.ByteStride ? view.ByteStride : elementSize;
  if (stride < elementSize) {
    return Fail(Printf("accessor %d: byteStride is smaller than an element", index));
  }
  if (accessor.ByteOffset > view.ByteLength || elementSize > view.ByteLength - accessor.ByteOffset ||
      accessor.Count - 1 > (view.ByteLength - accessor.ByteOffset - elementSize) / stride) {
    return Fail(Printf("accessor %d lies past its buffer view", index));
  }
  range.First = buffer.Data.data() + view.ByteOffset + accessor.ByteOffset;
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

float ComponentAsFloat(const uint8* p, EComponentType type, bool bNormalized) {
  switch (type) {
    case EComponentType::Float: return Load<float>(p);
    case EComponentType::Byte: {
      const float v = Load<int8>(p);
      return bNormalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case EComponentType::UnsignedByte: {
      const float v = Load<uint8>(p);
      return bNormalized ? v / 255.0f : v;
    }
    case EComponentType::Short: {
      const float v = Load<int16>(p);
      return bNormalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case EComponentType::UnsignedShort: {
      const float v = Load<uint16>(p);
      return bNormalized ? v / 65535.0f : v;
    }
    case EComponentType::UnsignedInt: {
      const double v = Load<uint32>(p);
      return float(bNormalized ? v / 4294967295.0 : v);
    }
  }
  return 0;
}

}  // namespace

TGltfResult<FAccessorBytes> LocateAccessor(const FDocument& document, int32 accessor) {
  return Locate(document, accessor);
}

TGltfResult<std::vector<float>> ReadAccessorFloats(const FDocument& document, int32 accessor) {
  TGltfResult<FElementRange> located = Locate(document, accessor);
  if (!located) {
    return Fail(located.Error());
  }
  const FElementRange& r = located.Value();
  const uint32 size = ComponentSize(r.ComponentType);
  std::vector<float> out;
  out.reserve(r.Count * r.Components);
  for (uint64 e = 0; e < r.Count; ++e) {
    const uint8* element = r.First + e * r.Stride;
    for (uint32 c = 0; c < r.Components; ++c) {
      out.push_back(ComponentAsFloat(element + c * size, r.ComponentType, r.bNormalized));
    }
  }
  return out;
}

TGltfResult<std::vector<uint32>> ReadAccessorUInts(const FDocument& document, int32 accessor) {
  TGltfResult<FElementRange> located = Locate(document, accessor);
  if (!located) {
    return Fail(located.Error());
  }
  const FElementRange& r = located.Value();
  if (r.ComponentType != EComponentType::UnsignedByte && r.ComponentType != EComponentType::UnsignedShort &&
      r.ComponentType != EComponentType::UnsignedInt) {
    return Fail(Printf("accessor %d: component type %d is not an unsigned integer", accessor,
                       int32(r.ComponentType)));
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
    TGltfResult<FElementRange> located = Locate(document, position);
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
