/*
 * Turns glTF accessors into pointers, floats and indices, and checks the byte ranges before
 * anything is read from them. LocateInView tests a range against its buffer view and loaded
 * buffer; LocateDense builds on it for an accessor's own elements and LocateSparse for its
 * substitutions. The float readers go through ReadAccessorElements, which visits the dense
 * elements first and the substitutions after them, while the integer readers walk the located
 * bytes themselves. Errors are passed up as results, and returned pointers point into the
 * document's buffers, so they last only as long as those bytes do.
 */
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
  // The caller must have checked viewIndex, and stride must not be zero because it divides below.
  const FBufferView& view = document.BufferViews[std::size_t(viewIndex)];
  if (view.Buffer < 0 || std::size_t(view.Buffer) >= document.Buffers.size()) {
    return Fail(Printf("Invalid buffer index %d", view.Buffer));
  }
  const FBuffer& buffer = document.Buffers[std::size_t(view.Buffer)];
  const std::span<const uint8> bytes = buffer.Bytes();
  const uint64 loaded = bytes.size();
  // Written as a subtraction because ByteOffset + ByteLength could wrap around in 64 bits. The
  // first test keeps the subtraction from going below zero.
  if (view.ByteOffset > loaded || view.ByteLength > loaded - view.ByteOffset) {
    return Fail(Printf("buffer view %d lies past the loaded bytes of its buffer", viewIndex));
  }
  // The last element needs only its own size, not a full stride. With 40 bytes in the view, offset
  // 4 and 12-byte elements packed at stride 12, (40 - 4 - 12) / 12 is 2, so count - 1 may be 2 and
  // three elements fit. The order matters: each test keeps the next subtraction from wrapping.
  if (offset > view.ByteLength || elementSize > view.ByteLength - offset ||
      (count > 0 && count - 1 > (view.ByteLength - offset - elementSize) / stride)) {
    return Fail(Printf("accessor %d%s lies past its buffer view", accessor, what));
  }
  return bytes.data() + view.ByteOffset + offset;
}

// Where the accessor's own elements lie (its sparse substitutions aside).
TGltfResult<FElementRange> LocateDense(const FDocument& document, int32 index, bool bAllowNoView) {
  if (index < 0 || std::size_t(index) >= document.Accessors.size()) {
    return Fail(Printf("Invalid accessor index %d", index));
  }
  const FAccessor& accessor = document.Accessors[std::size_t(index)];
  FElementRange range;
  // Filled in before the early return for an empty accessor, so callers can still rely on the
  // component count and type when Count is 0.
  range.Components = ComponentCount(accessor.Type);
  range.ComponentType = accessor.ComponentType;
  range.bNormalized = accessor.bNormalized;
  // Matrices of 1- and 2-byte components have padded columns; none of our content uses them.
  if ((accessor.Type == EAccessorType::Mat2 && ComponentSize(accessor.ComponentType) == 1) ||
      (accessor.Type == EAccessorType::Mat3 && ComponentSize(accessor.ComponentType) < 4)) {
    return Fail(Printf("accessor %d: padded matrix layouts are not supported", index));
  }
  // An empty accessor succeeds here with a null First, before its buffer view is looked at.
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
  // A ByteStride of 0 means that the elements are packed, so three floats advance by 12 bytes.
  const uint64 stride = view.ByteStride ? view.ByteStride : elementSize;
  // A smaller stride would make neighbouring elements overlap. The test also keeps the stride at
  // least as large as the element for LocateInView.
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
  // Copied rather than read through a cast pointer, since an offset or stride from the document
  // need not be aligned for T.
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

}  // namespace

TGltfResult<FAccessorBytes> LocateAccessor(const FDocument& document, int32 accessor) {
  // An index out of range skips this test and is reported by LocateDense.
  if (accessor >= 0 && std::size_t(accessor) < document.Accessors.size() &&
      document.Accessors[std::size_t(accessor)].bSparse) {
    return Fail(Printf("accessor %d is sparse: its bytes are not all in one place", accessor));
  }
  return LocateDense(document, accessor, false);
}

TGltfResult<FAccessorBytes> LocateDenseElements(const FDocument& document, int32 accessor) {
  return LocateDense(document, accessor, true);
}

TGltfResult<FSparseBytes> LocateSparse(const FDocument& document, int32 index) {
  FSparseBytes out;
  if (index < 0 || std::size_t(index) >= document.Accessors.size()) {
    return Fail(Printf("Invalid accessor index %d", index));
  }
  const FAccessor& accessor = document.Accessors[std::size_t(index)];
  // Not an error: the empty result has Count 0, so a caller's loop over the substitutions does
  // nothing.
  if (!accessor.bSparse || accessor.Sparse.Count == 0) {
    return out;
  }
  const FAccessorSparse& sparse = accessor.Sparse;
  if (sparse.IndicesComponentType != EComponentType::UnsignedByte &&
      sparse.IndicesComponentType != EComponentType::UnsignedShort &&
      sparse.IndicesComponentType != EComponentType::UnsignedInt) {
    return Fail(Printf("accessor %d: sparse indices are not unsigned integers", index));
  }
  if (sparse.IndicesBufferView < 0 || std::size_t(sparse.IndicesBufferView) >= document.BufferViews.size() ||
      sparse.ValuesBufferView < 0 || std::size_t(sparse.ValuesBufferView) >= document.BufferViews.size()) {
    return Fail(Printf("accessor %d: sparse data names no buffer view", index));
  }
  const uint64 indexSize = ComponentSize(sparse.IndicesComponentType);
  // The substituted values have the accessor's own type and component type, so their element size
  // comes from the accessor and not from the sparse block.
  const uint64 elementSize = uint64(ComponentCount(accessor.Type)) * ComponentSize(accessor.ComponentType);
  // Indices and values are both packed, so the element size is passed as the stride too.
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
  out.Indices = indices.Value();
  out.IndexType = sparse.IndicesComponentType;
  out.Values = values.Value();
  out.Count = sparse.Count;
  return out;
}

namespace detail {

uint64 LoadSparseIndex(const uint8* p, EComponentType type) {
  switch (type) {
    case EComponentType::UnsignedByte:
      return Load<uint8>(p);
    case EComponentType::UnsignedShort:
      return Load<uint16>(p);
    // Relies on LocateSparse having let through only the three unsigned types; whatever reaches
    // this branch is read as 4 bytes.
    default:
      return Load<uint32>(p);
  }
}

}  // namespace detail

TGltfResult<uint64> AccessorFloatCount(const FDocument& document, int32 accessor) {
  TGltfResult<FElementRange> located = LocateDense(document, accessor, true);
  if (!located) {
    return Fail(located.Error());
  }
  // Substitutions replace elements and add none, so the sparse data does not matter here. Five
  // elements of three components give 15.
  return document.Accessors[std::size_t(accessor)].Count * located.Value().Components;
}

TGltfResult<bool> ReadAccessorFloatsInto(const FDocument& document, int32 accessor, std::span<float> out) {
  TGltfResult<uint64> count = AccessorFloatCount(document, accessor);
  if (!count) {
    return Fail(count.Error());
  }
  // The copy below does no bounds check of its own, so the size has to match exactly.
  if (out.size() != count.Value()) {
    return Fail(Printf("accessor %d: wrong output size", accessor));
  }
  const uint32 comps = ComponentCount(document.Accessors[std::size_t(accessor)].Type);
  // A failure can come after the dense elements were written, for instance at a sparse index past
  // the count, so out may be partly filled when an error is returned.
  return ReadAccessorElements(document, accessor, [&](uint64 element, const float* values) {
    // Element 2 of a three-component accessor lands in floats 6 to 8. A substituted element
    // arrives a second time and overwrites its dense value.
    std::memcpy(out.data() + element * comps, values, comps * sizeof(float));
  });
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
  // Sparse accessors and accessors without a buffer view are refused here, unlike in the float
  // readers. An empty accessor passes and gives an empty vector if its type is allowed.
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
    // Steps by the stride, so interleaved data works: at stride 8, element 2 starts 16 bytes in.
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
    // Located even when the primitive has indices, because its count is the limit they are checked
    // against. No position is read, so an accessor without a buffer view will do.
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
    // Past this test the generated values 0 to vertexCount - 1 all fit in 32 bits.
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
  // Without POSITION there is no vertex count to compare with, and the indices are returned as
  // read. A failed read skips the loop, and its error is returned at the end.
  if (indices && position >= 0) {
    for (const uint32 i : indices.Value()) {
      // With 4 vertices, 3 is the largest index accepted; a single larger one rejects the whole
      // primitive.
      if (i >= vertexCount) {
        return Fail(Printf("index %u is past the %llu vertices", i, static_cast<unsigned long long>(vertexCount)));
      }
    }
  }
  return indices;
}

}  // namespace kelvo::gltf
