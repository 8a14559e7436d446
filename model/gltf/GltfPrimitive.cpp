#include "model/gltf/GltfPrimitive.h"

#include <cmath>
#include <cstring>

#include "engine/gltf/Accessor.h"
#include "model/gltf/GltfTransform.h"

namespace kelvo::gltfimport {

using gltf::EAccessorType;
using gltf::EComponentType;
using gltf::FAccessorBytes;
using gltf::FDocument;

namespace {

const gltf::FAccessor* FindAccessor(const FDocument& Document, int32 Index) {
  if (Index < 0 || std::size_t(Index) >= Document.Accessors.size()) return nullptr;
  return &Document.Accessors[std::size_t(Index)];
}

// The accessor's checked bytes when it has the wanted count, component type and
// type and lies in an existing buffer view.
std::optional<FAccessorBytes> LocateVertexAttribute(const FDocument& Document, int32 Index, uint64 Count,
                                                    EAccessorType Type) {
  const gltf::FAccessor* Accessor = FindAccessor(Document, Index);
  if (!Accessor || Accessor->ComponentType != EComponentType::Float || Accessor->Type != Type ||
      Accessor->Count != Count || Accessor->BufferView < 0 ||
      std::size_t(Accessor->BufferView) >= Document.BufferViews.size()) {
    return std::nullopt;
  }
  gltf::TGltfResult<FAccessorBytes> Located = gltf::LocateAccessor(Document, Index);
  if (!Located) return std::nullopt;
  return Located.Value();
}

std::optional<FAccessorBytes> LocateAttribute(const FDocument& Document, const gltf::FPrimitive& Primitive,
                                              std::string_view Name, uint64 Count, EAccessorType Type) {
  const int32 Index = Primitive.FindAttribute(Name);
  return Index < 0 ? std::nullopt : LocateVertexAttribute(Document, Index, Count, Type);
}

bool StrideIsOneOf(const FAccessorBytes& Bytes, std::initializer_list<uint64> Allowed) {
  for (const uint64 Stride : Allowed)
    if (Bytes.Stride == Stride) return true;
  return false;
}

// Calls Visit(i, floats) for every element; the caller has checked the stride.
template <int N, class F>
void ForEachElement(const FAccessorBytes& Bytes, F&& Visit) {
  float Values[N];
  for (uint64 I = 0; I < Bytes.Count; ++I) {
    std::memcpy(Values, Bytes.First + I * Bytes.Stride, sizeof(Values));
    Visit(std::size_t(I), Values);
  }
}

template <class T>
T LoadPacked(const uint8* P) {
  T Value;
  std::memcpy(&Value, P, sizeof(T));
  return Value;
}

// Index values are read packed by component type; a value is clamped into the
// vertex range so that nothing downstream can look past the vertices.
std::vector<int32> ReadIndices(const FDocument& Document, int32 Index, uint64 VertexCount) {
  const gltf::FAccessor* Accessor = FindAccessor(Document, Index);
  if (!Accessor || Accessor->Count == 0 || Accessor->Type != EAccessorType::Scalar) return {};
  gltf::TGltfResult<FAccessorBytes> Located = gltf::LocateAccessor(Document, Index);
  if (!Located) return {};
  const FAccessorBytes& Bytes = Located.Value();
  const uint32 Size = gltf::ComponentSize(Bytes.ComponentType);
  const double Last = double(VertexCount - 1);
  auto Clamp = [Last](double V) { return int32(V > 0 ? (V < Last ? V : Last) : 0); };
  std::vector<int32> Out(Bytes.Count);
  for (uint64 I = 0; I < Bytes.Count; ++I) {
    const uint8* P = Bytes.First + I * Size;
    double Value = 0;
    switch (Bytes.ComponentType) {
      case EComponentType::Byte: Value = LoadPacked<int8>(P); break;
      case EComponentType::UnsignedByte: Value = LoadPacked<uint8>(P); break;
      case EComponentType::Short: Value = LoadPacked<int16>(P); break;
      case EComponentType::UnsignedShort: Value = LoadPacked<uint16>(P); break;
      case EComponentType::UnsignedInt: Value = LoadPacked<uint32>(P); break;
      case EComponentType::Float: {
        const float F = LoadPacked<float>(P);
        Value = std::isfinite(F) ? std::trunc(double(F)) : 0.0;
        break;
      }
    }
    Out[std::size_t(I)] = Clamp(Value);
  }
  return Out;
}

}  // namespace

FColor QuantizeRound(float R, float G, float B, float A) {
  auto Channel = [](float V) {
    const float Clamped = V > 0.0f ? (V < 1.0f ? V : 1.0f) : 0.0f;  // NaN becomes 0
    return uint8(std::lround(Clamped * 255.0f));
  };
  return FColor(Channel(R), Channel(G), Channel(B), Channel(A));
}

std::optional<FSectionData> ReadTrianglePrimitive(const FDocument& Document, const gltf::FPrimitive& Primitive) {
  if (Primitive.Mode != gltf::EPrimitiveMode::Triangles) return std::nullopt;
  const int32 PositionIndex = Primitive.FindAttribute("POSITION");
  const gltf::FAccessor* PositionAccessor = FindAccessor(Document, PositionIndex);
  if (!PositionAccessor || PositionAccessor->Count == 0 ||
      PositionAccessor->Count > uint64(std::numeric_limits<int32>::max())) {
    return std::nullopt;
  }
  const uint64 N = PositionAccessor->Count;
  const std::optional<FAccessorBytes> Positions =
      LocateVertexAttribute(Document, PositionIndex, N, EAccessorType::Vec3);
  if (!Positions) return std::nullopt;

  FSectionData Out;
  if (Primitive.Indices >= 0) {
    Out.Indices = ReadIndices(Document, Primitive.Indices, N);
  } else {
    Out.Indices.resize(std::size_t(N));
    for (std::size_t I = 0; I < Out.Indices.size(); ++I) Out.Indices[I] = int32(I);
  }
  if (Out.Indices.empty()) return std::nullopt;

  // Views whose stride does not fit leave their entries zero.
  Out.Positions.resize(std::size_t(N));
  if (StrideIsOneOf(*Positions, {12})) {
    ForEachElement<3>(*Positions, [&](std::size_t I, const float* V) { Out.Positions[I] = ConvertPosition(V[0], V[1], V[2]); });
  }
  if (const auto Normals = LocateAttribute(Document, Primitive, "NORMAL", N, EAccessorType::Vec3)) {
    Out.Normals.resize(std::size_t(N));
    if (StrideIsOneOf(*Normals, {12})) {
      ForEachElement<3>(*Normals, [&](std::size_t I, const float* V) { Out.Normals[I] = ConvertDirection(V[0], V[1], V[2]); });
    }
  }
  if (const auto UV = LocateAttribute(Document, Primitive, "TEXCOORD_0", N, EAccessorType::Vec2)) {
    Out.UV0.resize(std::size_t(N));
    if (StrideIsOneOf(*UV, {8, 16})) {
      ForEachElement<2>(*UV, [&](std::size_t I, const float* V) { Out.UV0[I] = FVector2D(V[0], V[1]); });
    }
  }
  if (const auto Tangents = LocateAttribute(Document, Primitive, "TANGENT", N, EAccessorType::Vec4)) {
    Out.Tangents.resize(std::size_t(N));
    if (StrideIsOneOf(*Tangents, {16})) {
      ForEachElement<4>(*Tangents, [&](std::size_t I, const float* V) {
        Out.Tangents[I].TangentX = ConvertDirection(V[0], V[1], V[2]);
        Out.Tangents[I].bFlipTangentY = V[3] == -1.0f;
      });
    }
  }
  if (const auto Rgb = LocateAttribute(Document, Primitive, "COLOR_0", N, EAccessorType::Vec3)) {
    if (StrideIsOneOf(*Rgb, {12})) {
      Out.Colors.resize(std::size_t(N));
      ForEachElement<3>(*Rgb, [&](std::size_t I, const float* V) { Out.Colors[I] = QuantizeRound(V[0], V[1], V[2], 1.0f); });
    }
  } else if (const auto Rgba = LocateAttribute(Document, Primitive, "COLOR_0", N, EAccessorType::Vec4)) {
    if (StrideIsOneOf(*Rgba, {16})) {
      Out.Colors.resize(std::size_t(N));
      ForEachElement<4>(*Rgba, [&](std::size_t I, const float* V) { Out.Colors[I] = QuantizeRound(V[0], V[1], V[2], V[3]); });
    }
  }
  return Out;
}

}  // namespace kelvo::gltfimport
