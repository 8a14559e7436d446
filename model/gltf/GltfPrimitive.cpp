#include "model/gltf/GltfPrimitive.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/gltf/Accessor.h"
#include "model/gltf/GltfTransform.h"

namespace kelvo::gltfimport {

using gltf::EAccessorType;
using gltf::EComponentType;
using gltf::FDocument;

namespace {

const gltf::FAccessor* FindAccessor(const FDocument& Document, int32 Index) {
  if (Index < 0 || std::size_t(Index) >= Document.Accessors.size()) return nullptr;
  return &Document.Accessors[std::size_t(Index)];
}

bool IsInteger(EComponentType Type) { return Type != EComponentType::Float && Type != EComponentType::UnsignedInt; }
bool IsSignedNormalized(const gltf::FAccessor& A) {
  return A.bNormalized && (A.ComponentType == EComponentType::Byte || A.ComponentType == EComponentType::Short);
}
bool IsUnsignedNormalized(const gltf::FAccessor& A) {
  return A.bNormalized &&
         (A.ComponentType == EComponentType::UnsignedByte || A.ComponentType == EComponentType::UnsignedShort);
}

// Component types each attribute may use: floats, plus the normalized and
// quantized integers of the core format and KHR_mesh_quantization.
bool PositionFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsInteger(A.ComponentType);
}
bool DirectionFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsSignedNormalized(A);
}
bool TexCoordFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsInteger(A.ComponentType);
}
bool ColorFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsUnsignedNormalized(A);
}

// The attribute's floats when it exists with the wanted count, type and format
// and reads cleanly; else nothing.
std::optional<std::vector<float>> ReadAttribute(const FDocument& Document, const gltf::FPrimitive& Primitive,
                                                std::string_view Name, uint64 Count, EAccessorType Type,
                                                bool (*Format)(const gltf::FAccessor&)) {
  const int32 Index = Primitive.FindAttribute(Name);
  const gltf::FAccessor* Accessor = FindAccessor(Document, Index);
  if (!Accessor || Accessor->Type != Type || Accessor->Count != Count || !Format(*Accessor)) return std::nullopt;
  gltf::TGltfResult<std::vector<float>> Values = gltf::ReadAccessorFloats(Document, Index);
  if (!Values) return std::nullopt;
  return std::move(Values.Value());
}

template <class T>
T LoadPacked(const uint8* P) {
  T Value;
  std::memcpy(&Value, P, sizeof(T));
  return Value;
}

// Index values, read packed by component type; negative and fractional values
// of the lenient types come back as they are (fractions truncated).
std::optional<std::vector<int64>> ReadIndexValues(const FDocument& Document, int32 Index, FString& Why) {
  const gltf::FAccessor* Accessor = FindAccessor(Document, Index);
  if (!Accessor || Accessor->Count == 0 || Accessor->Type != EAccessorType::Scalar) return std::nullopt;
  gltf::TGltfResult<gltf::FAccessorBytes> Located = gltf::LocateAccessor(Document, Index);
  if (!Located) {
    Why = Located.Error();
    return std::nullopt;
  }
  const gltf::FAccessorBytes& Bytes = Located.Value();
  const uint32 Size = gltf::ComponentSize(Bytes.ComponentType);
  std::vector<int64> Out(Bytes.Count);
  const uint8* P = Bytes.First;
  for (uint64 I = 0; I < Bytes.Count; ++I, P += Size) {
    int64 Value = 0;
    switch (Bytes.ComponentType) {
      case EComponentType::Byte:
        Value = LoadPacked<int8>(P);
        break;
      case EComponentType::UnsignedByte:
        Value = LoadPacked<uint8>(P);
        break;
      case EComponentType::Short:
        Value = LoadPacked<int16>(P);
        break;
      case EComponentType::UnsignedShort:
        Value = LoadPacked<uint16>(P);
        break;
      case EComponentType::UnsignedInt:
        Value = LoadPacked<uint32>(P);
        break;
      case EComponentType::Float: {
        const float F = LoadPacked<float>(P);
        Value = std::isfinite(F) && std::fabs(F) < 4e9f ? int64(std::trunc(F)) : -1;
        break;
      }
    }
    Out[std::size_t(I)] = Value;
  }
  return Out;
}

// Triangle lists from lists, strips and fans; the winding of a strip alternates.
std::vector<int32> Triangulate(const std::vector<int64>& Values, gltf::EPrimitiveMode Mode) {
  std::vector<int32> Out;
  const std::size_t N = Values.size();
  if (Mode == gltf::EPrimitiveMode::Triangles) {
    Out.reserve(N - N % 3);
    for (std::size_t I = 0; I + 2 < N; I += 3)
      Out.insert(Out.end(), {int32(Values[I]), int32(Values[I + 1]), int32(Values[I + 2])});
  } else if (N >= 3) {
    Out.reserve((N - 2) * 3);
    for (std::size_t I = 0; I + 2 < N; ++I) {
      if (Mode == gltf::EPrimitiveMode::TriangleStrip) {
        const bool bOdd = I % 2 == 1;
        Out.insert(Out.end(),
                   {int32(Values[I + (bOdd ? 1 : 0)]), int32(Values[I + (bOdd ? 0 : 1)]), int32(Values[I + 2])});
      } else {
        Out.insert(Out.end(), {int32(Values[I + 1]), int32(Values[I + 2]), int32(Values[0])});
      }
    }
  }
  return Out;
}

bool IsTriangleMode(gltf::EPrimitiveMode Mode) {
  return Mode == gltf::EPrimitiveMode::Triangles || Mode == gltf::EPrimitiveMode::TriangleStrip ||
         Mode == gltf::EPrimitiveMode::TriangleFan;
}

struct FVec3 {
  float X = 0, Y = 0, Z = 0;
};
FVec3 Sub(const float* A, const float* B) { return {A[0] - B[0], A[1] - B[1], A[2] - B[2]}; }
FVec3 Cross(const FVec3& A, const FVec3& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
float Dot(const FVec3& A, const FVec3& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
FVec3 Normalized(const FVec3& V, const FVec3& Fallback) {
  const float Length = std::sqrt(Dot(V, V));
  if (!(Length > 1e-20f) || !std::isfinite(Length)) return Fallback;
  return {V.X / Length, V.Y / Length, V.Z / Length};
}

// Every triangle gets its own three corners, each with the face normal: the
// flat shading glTF asks for when a primitive has no normals. Degenerate index
// triples are dropped, as the mesh section would drop them.
void Unweld(std::vector<int32>& Indices, std::vector<float>& Positions, std::vector<float>& Normals,
            std::vector<std::vector<float>*> PerVertex, const std::vector<uint32>& Widths) {
  std::vector<int32> Kept;
  Kept.reserve(Indices.size());
  for (std::size_t T = 0; T + 2 < Indices.size(); T += 3) {
    const int32 A = Indices[T], B = Indices[T + 1], C = Indices[T + 2];
    if (A == B || B == C || A == C) continue;
    Kept.insert(Kept.end(), {A, B, C});
  }
  std::vector<float> NewPositions(Kept.size() * 3);
  Normals.assign(Kept.size() * 3, 0.0f);
  for (std::size_t T = 0; T < Kept.size(); T += 3) {
    const float* P[3] = {&Positions[std::size_t(Kept[T]) * 3], &Positions[std::size_t(Kept[T + 1]) * 3],
                         &Positions[std::size_t(Kept[T + 2]) * 3]};
    const FVec3 N = Normalized(Cross(Sub(P[1], P[0]), Sub(P[2], P[0])), {0, 1, 0});
    for (int K = 0; K < 3; ++K) {
      std::memcpy(&NewPositions[(T + std::size_t(K)) * 3], P[K], 3 * sizeof(float));
      float* Out = &Normals[(T + std::size_t(K)) * 3];
      Out[0] = N.X, Out[1] = N.Y, Out[2] = N.Z;
    }
  }
  for (std::size_t A = 0; A < PerVertex.size(); ++A) {
    std::vector<float>& Values = *PerVertex[A];
    if (Values.empty()) continue;
    const uint32 W = Widths[A];
    std::vector<float> Copy(Kept.size() * W);
    for (std::size_t I = 0; I < Kept.size(); ++I)
      std::memcpy(&Copy[I * W], &Values[std::size_t(Kept[I]) * W], W * sizeof(float));
    Values = std::move(Copy);
  }
  Positions = std::move(NewPositions);
  Indices.resize(Kept.size());
  for (std::size_t I = 0; I < Kept.size(); ++I) Indices[I] = int32(I);
}

// Per-vertex tangents (x, y, z, w) from the UV gradients of each triangle,
// made orthogonal to the normal; w is the handedness of the bitangent.
std::vector<float> MakeTangents(const std::vector<int32>& Indices, const std::vector<float>& Positions,
                                const std::vector<float>& Normals, const std::vector<float>& UVs) {
  const std::size_t N = Positions.size() / 3;
  std::vector<FVec3> Tan(N), Bitan(N);
  for (std::size_t T = 0; T + 2 < Indices.size(); T += 3) {
    const std::size_t I[3] = {std::size_t(Indices[T]), std::size_t(Indices[T + 1]), std::size_t(Indices[T + 2])};
    const FVec3 E1 = Sub(&Positions[I[1] * 3], &Positions[I[0] * 3]);
    const FVec3 E2 = Sub(&Positions[I[2] * 3], &Positions[I[0] * 3]);
    const float U1 = UVs[I[1] * 2] - UVs[I[0] * 2], V1 = UVs[I[1] * 2 + 1] - UVs[I[0] * 2 + 1];
    const float U2 = UVs[I[2] * 2] - UVs[I[0] * 2], V2 = UVs[I[2] * 2 + 1] - UVs[I[0] * 2 + 1];
    const float Det = U1 * V2 - U2 * V1;
    if (!(std::fabs(Det) > 1e-20f)) continue;
    const float R = 1.0f / Det;
    const FVec3 S{(E1.X * V2 - E2.X * V1) * R, (E1.Y * V2 - E2.Y * V1) * R, (E1.Z * V2 - E2.Z * V1) * R};
    const FVec3 B{(E2.X * U1 - E1.X * U2) * R, (E2.Y * U1 - E1.Y * U2) * R, (E2.Z * U1 - E1.Z * U2) * R};
    for (const std::size_t V : I) {
      Tan[V] = {Tan[V].X + S.X, Tan[V].Y + S.Y, Tan[V].Z + S.Z};
      Bitan[V] = {Bitan[V].X + B.X, Bitan[V].Y + B.Y, Bitan[V].Z + B.Z};
    }
  }
  std::vector<float> Out(N * 4);
  for (std::size_t V = 0; V < N; ++V) {
    const FVec3 Normal{Normals[V * 3], Normals[V * 3 + 1], Normals[V * 3 + 2]};
    const float D = Dot(Normal, Tan[V]);
    const FVec3 Ortho{Tan[V].X - Normal.X * D, Tan[V].Y - Normal.Y * D, Tan[V].Z - Normal.Z * D};
    // A vertex without UV gradient gets any direction across its normal.
    const FVec3 Across = std::fabs(Normal.X) < 0.9f ? FVec3{1, 0, 0} : FVec3{0, 1, 0};
    const FVec3 Tangent = Normalized(Ortho, Normalized(Cross(Across, Normal), {1, 0, 0}));
    const float W = Dot(Cross(Normal, Tangent), Bitan[V]) < 0.0f ? -1.0f : 1.0f;
    Out[V * 4] = Tangent.X, Out[V * 4 + 1] = Tangent.Y, Out[V * 4 + 2] = Tangent.Z, Out[V * 4 + 3] = W;
  }
  return Out;
}

FString TexCoordName(int32 Set) { return "TEXCOORD_" + std::to_string(Set); }

}  // namespace

FColor QuantizeRound(float R, float G, float B, float A) {
  auto Channel = [](float V) {
    const float Clamped = V > 0.0f ? (V < 1.0f ? V : 1.0f) : 0.0f;  // NaN becomes 0
    return uint8(std::lround(Clamped * 255.0f));
  };
  return FColor(Channel(R), Channel(G), Channel(B), Channel(A));
}

FPrimitiveOptions OptionsForMaterial(const FDocument& Document, int32 MaterialIndex) {
  FPrimitiveOptions Options;
  if (MaterialIndex < 0 || std::size_t(MaterialIndex) >= Document.Materials.size()) return Options;
  const gltf::FMaterial& M = Document.Materials[std::size_t(MaterialIndex)];
  auto SetOf = [](const gltf::FTextureInfo& Info) {
    return Info.Transform && Info.Transform->TexCoord >= 0 ? Info.Transform->TexCoord : Info.TexCoord;
  };
  // The base colour decides; a material without one follows its first texture.
  const gltf::FTextureInfo* Order[] = {
      &M.PbrMetallicRoughness.BaseColorTexture,
      M.SpecularGlossiness ? &M.SpecularGlossiness->DiffuseTexture : nullptr,
      &M.NormalTexture,
      &M.PbrMetallicRoughness.MetallicRoughnessTexture,
      &M.OcclusionTexture,
      &M.EmissiveTexture,
      M.SpecularGlossiness ? &M.SpecularGlossiness->SpecularGlossinessTexture : nullptr};
  for (const gltf::FTextureInfo* Info : Order) {
    if (Info && Info->IsSet()) {
      Options.UVSet = SetOf(*Info);
      break;
    }
  }
  if (M.NormalTexture.IsSet()) Options.TangentUVSet = SetOf(M.NormalTexture);
  return Options;
}

std::optional<FSectionData> ReadTrianglePrimitive(const FDocument& Document, const gltf::FPrimitive& Primitive,
                                                  const FPrimitiveOptions& Options, FString* OutWarning) {
  FString Why;
  auto Refuse = [&](FString Reason) -> std::optional<FSectionData> {
    if (OutWarning) *OutWarning = std::move(Reason);
    return std::nullopt;
  };
  if (!IsTriangleMode(Primitive.Mode)) return std::nullopt;
  const int32 PositionIndex = Primitive.FindAttribute("POSITION");
  const gltf::FAccessor* PositionAccessor = FindAccessor(Document, PositionIndex);
  if (!PositionAccessor || PositionAccessor->Count == 0 ||
      PositionAccessor->Count > uint64(std::numeric_limits<int32>::max())) {
    return std::nullopt;
  }
  const uint64 N = PositionAccessor->Count;
  auto OverBudget = [&] { return Refuse("it has more geometry than the import takes"); };
  if (N > Options.MaxVertices) return OverBudget();
  std::optional<std::vector<float>> Positions =
      ReadAttribute(Document, Primitive, "POSITION", N, EAccessorType::Vec3, PositionFormat);
  if (!Positions) return std::nullopt;

  std::vector<int64> Values;
  if (Primitive.Indices >= 0) {
    std::optional<std::vector<int64>> Read = ReadIndexValues(Document, Primitive.Indices, Why);
    if (!Read) return Why.empty() ? std::nullopt : Refuse("its indices cannot be read: " + Why);
    Values = std::move(*Read);
    for (const int64 Value : Values) {
      // Clamping would invent triangles: the primitive is refused instead.
      if (Value < 0 || uint64(Value) >= N) {
        return Refuse(str::Printf("index %lld is past its %llu vertices", static_cast<long long>(Value),
                                  static_cast<unsigned long long>(N)));
      }
    }
  } else {
    Values.resize(std::size_t(N));
    for (std::size_t I = 0; I < Values.size(); ++I) Values[I] = int64(I);
  }
  // A strip or fan makes three indices per value.
  if ((Primitive.Mode == gltf::EPrimitiveMode::Triangles ? 1 : 3) * uint64(Values.size()) > Options.MaxIndices)
    return OverBudget();
  std::vector<int32> Indices = Triangulate(Values, Primitive.Mode);
  if (Indices.empty()) return std::nullopt;

  std::optional<std::vector<float>> Normals =
      ReadAttribute(Document, Primitive, "NORMAL", N, EAccessorType::Vec3, DirectionFormat);
  std::vector<float> UVs[4];
  for (int32 Set = 0; Set < 4; ++Set) {
    if (auto Read = ReadAttribute(Document, Primitive, TexCoordName(Set), N, EAccessorType::Vec2, TexCoordFormat))
      UVs[Set] = std::move(*Read);
  }
  std::vector<float> Tangents;
  if (auto Read = ReadAttribute(Document, Primitive, "TANGENT", N, EAccessorType::Vec4, DirectionFormat))
    Tangents = std::move(*Read);
  std::vector<float> Colors;
  uint32 ColorWidth = 4;
  if (auto Rgb = ReadAttribute(Document, Primitive, "COLOR_0", N, EAccessorType::Vec3, ColorFormat)) {
    Colors = std::move(*Rgb);
    ColorWidth = 3;
  } else if (auto Rgba = ReadAttribute(Document, Primitive, "COLOR_0", N, EAccessorType::Vec4, ColorFormat)) {
    Colors = std::move(*Rgba);
  }

  std::vector<float> NormalValues;
  if (Normals) {
    NormalValues = std::move(*Normals);
  } else {
    // Every corner becomes a vertex of its own.
    if (Indices.size() > Options.MaxVertices) return OverBudget();
    Unweld(Indices, *Positions, NormalValues, {&UVs[0], &UVs[1], &UVs[2], &UVs[3], &Tangents, &Colors},
           {2, 2, 2, 2, 4, ColorWidth});
    if (Indices.empty()) return std::nullopt;
  }
  const bool bMakeTangents =
      Tangents.empty() && Options.TangentUVSet >= 0 && Options.TangentUVSet < 4 && !UVs[Options.TangentUVSet].empty();
  if (bMakeTangents) Tangents = MakeTangents(Indices, *Positions, NormalValues, UVs[Options.TangentUVSet]);
  if (Options.UVSet > 0 && Options.UVSet < 4) std::swap(UVs[0], UVs[Options.UVSet]);

  FSectionData Out;
  const std::size_t Count = Positions->size() / 3;
  const float* P = Positions->data();
  Out.Positions.resize(Count);
  for (std::size_t I = 0; I < Count; ++I, P += 3) Out.Positions[I] = ConvertPosition(P[0], P[1], P[2]);
  Out.Normals.resize(Count);
  for (std::size_t I = 0; I < Count; ++I) {
    const float* V = &NormalValues[I * 3];
    Out.Normals[I] = ConvertDirection(V[0], V[1], V[2]);
  }
  std::vector<FVector2D>* UVOut[4] = {&Out.UV0, &Out.UV1, &Out.UV2, &Out.UV3};
  for (int Set = 0; Set < 4; ++Set) {
    if (UVs[Set].empty()) continue;
    UVOut[Set]->resize(Count);
    for (std::size_t I = 0; I < Count; ++I) (*UVOut[Set])[I] = FVector2D(UVs[Set][I * 2], UVs[Set][I * 2 + 1]);
  }
  if (!Tangents.empty()) {
    Out.Tangents.resize(Count);
    for (std::size_t I = 0; I < Count; ++I) {
      const float* V = &Tangents[I * 4];
      Out.Tangents[I].TangentX = ConvertDirection(V[0], V[1], V[2]);
      Out.Tangents[I].bFlipTangentY = V[3] < 0.0f;
    }
  }
  if (!Colors.empty()) {
    Out.Colors.resize(Count);
    for (std::size_t I = 0; I < Count; ++I) {
      const float* V = &Colors[I * ColorWidth];
      Out.Colors[I] = QuantizeRound(V[0], V[1], V[2], ColorWidth == 4 ? V[3] : 1.0f);
    }
  }
  Out.Indices = std::move(Indices);
  return Out;
}

}  // namespace kelvo::gltfimport
