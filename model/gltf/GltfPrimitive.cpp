#include "model/gltf/GltfPrimitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "engine/gltf/Accessor.h"
#include "engine/tasks/ParallelFor.h"

namespace kelvo::gltfimport {

using gltf::EAccessorType;
using gltf::EComponentType;
using gltf::FDocument;

namespace {

// From this many vertices on, a primitive's reads share the thread pool.
constexpr std::size_t ParallelVertices = std::size_t(1) << 16;

// A negative index or one past the end gives null, so an attribute lookup or the primitive's index
// field can be passed in without a check of its own.
const gltf::FAccessor* FindAccessor(const FDocument& Document, int32 Index) {
  if (Index < 0 || std::size_t(Index) >= Document.Accessors.size()) return nullptr;
  return &Document.Accessors[std::size_t(Index)];
}

// True for the 8- and 16-bit types only. UnsignedInt is left out because this test serves vertex
// attributes; indices go through their own switch, which does take it.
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
  // The normalized flag is not looked at, so both plain and normalized integers pass for
  // positions.
  return A.ComponentType == EComponentType::Float || IsInteger(A.ComponentType);
}
// Integers must be signed and normalized here, since direction components run from -1 to 1 and
// need negative values.
bool DirectionFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsSignedNormalized(A);
}
bool TexCoordFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsInteger(A.ComponentType);
}
// Colour channels run from 0 to 1, so the integer forms accepted are the unsigned normalized ones.
bool ColorFormat(const gltf::FAccessor& A) {
  return A.ComponentType == EComponentType::Float || IsUnsignedNormalized(A);
}

// Gives null unless the attribute can stand beside the positions. The count must match exactly
// because one index addresses every vertex array: with 24 positions, a normal accessor of 20
// elements counts as absent instead of being padded.
const gltf::FAccessor* UsableAttribute(const FDocument& Document, const gltf::FPrimitive& Primitive,
                                       std::string_view Name, uint64 Count, EAccessorType Type,
                                       bool (*Format)(const gltf::FAccessor&)) {
  const gltf::FAccessor* Accessor = FindAccessor(Document, Primitive.FindAttribute(Name));
  if (!Accessor || Accessor->Type != Type || Accessor->Count != Count || !Format(*Accessor)) return nullptr;
  return Accessor;
}

// The attribute read straight into Out (Count elements made by Make from each
// element's floats) when it exists with the wanted count, type and format and
// reads cleanly; else Out is left empty.
template <class T, class TMake>
bool ReadAttribute(const FDocument& Document, const gltf::FPrimitive& Primitive, std::string_view Name, uint64 Count,
                   EAccessorType Type, bool (*Format)(const gltf::FAccessor&), std::vector<T>& Out, TMake Make) {
  Out.clear();
  if (!UsableAttribute(Document, Primitive, Name, Count, Type, Format)) return false;
  // Sized before the read because the callback stores by element index through a raw pointer; Out
  // must not grow until the read has returned.
  Out.resize(std::size_t(Count));
  T* Data = Out.data();
  const gltf::TGltfResult<bool> Read =
      gltf::ReadAccessorElements(Document, Primitive.FindAttribute(Name),
                                 [Data, Make](uint64 Element, const float* V) { Data[Element] = Make(V); });
  // A read that fails midway may have filled some elements, so the array is emptied to keep "empty
  // means absent" true for the caller.
  if (!Read) {
    Out.clear();
    return false;
  }
  return true;
}

// Element makers as types, not function pointers, so that the read loops inline them.
constexpr auto Make3 = [](const float* V) { return FVector3f{V[0], V[1], V[2]}; };
constexpr auto Make4 = [](const float* V) { return FVector4f{V[0], V[1], V[2], V[3]}; };
constexpr auto Make2 = [](const float* V) { return FVector2f{V[0], V[1]}; };

// Copies the bytes instead of casting the pointer, because a value inside a buffer need not be
// aligned for its type.
template <class T>
T LoadPacked(const uint8* P) {
  T Value;
  std::memcpy(&Value, P, sizeof(T));
  return Value;
}

// Widens to int64 so that the full uint32 range and negative values both fit, and -1 can stand for
// a value that is no index.
int64 IndexValue(const uint8* P, EComponentType Type) {
  switch (Type) {
    case EComponentType::Byte:
      return LoadPacked<int8>(P);
    case EComponentType::UnsignedByte:
      return LoadPacked<uint8>(P);
    case EComponentType::Short:
      return LoadPacked<int16>(P);
    case EComponentType::UnsignedShort:
      return LoadPacked<uint16>(P);
    case EComponentType::UnsignedInt:
      return LoadPacked<uint32>(P);
    case EComponentType::Float: {
      const float F = LoadPacked<float>(P);
      // The bound keeps the cast to int64 defined: 7.9 becomes 7, while NaN, infinity and huge
      // values become -1. No usable index is lost, since vertex counts above the int32 maximum are
      // refused before indices are read.
      return std::isfinite(F) && std::fabs(F) < 4e9f ? int64(std::trunc(F)) : -1;
    }
  }
  return -1;
}

// Count packed values of one component type into Out; false at the first
// value outside the vertices (its value in Bad).
template <class T>
bool ReadPackedIndices(const uint8* P, uint64 Count, uint64 VertexCount, uint32* Out, int64& Bad) {
  for (uint64 I = 0; I < Count; ++I, P += sizeof(T)) {
    const int64 Value = IndexValue(P, T::Type);
    // The sign is tested before the cast to unsigned. With 3 vertices, 0 to 2 pass and 3 is
    // refused.
    if (Value < 0 || uint64(Value) >= VertexCount) {
      Bad = Value;
      return false;
    }
    Out[I] = uint32(Value);
  }
  return true;
}

// Carries a component type and its byte size as one template argument. The char array makes sizeof
// equal TSize without padding, which ReadPackedIndices relies on as its step through the bytes.
template <EComponentType TType, std::size_t TSize>
struct FIndexType {
  static constexpr EComponentType Type = TType;
  char Bytes[TSize];
};

// One loop per component type, so that the type is not decided per value.
bool ReadIndexRange(EComponentType Type, const uint8* P, uint64 Count, uint64 VertexCount, uint32* Out, int64& Bad) {
  switch (Type) {
    case EComponentType::Byte:
      return ReadPackedIndices<FIndexType<EComponentType::Byte, 1>>(P, Count, VertexCount, Out, Bad);
    case EComponentType::UnsignedByte:
      return ReadPackedIndices<FIndexType<EComponentType::UnsignedByte, 1>>(P, Count, VertexCount, Out, Bad);
    case EComponentType::Short:
      return ReadPackedIndices<FIndexType<EComponentType::Short, 2>>(P, Count, VertexCount, Out, Bad);
    case EComponentType::UnsignedShort:
      return ReadPackedIndices<FIndexType<EComponentType::UnsignedShort, 2>>(P, Count, VertexCount, Out, Bad);
    case EComponentType::UnsignedInt:
      return ReadPackedIndices<FIndexType<EComponentType::UnsignedInt, 4>>(P, Count, VertexCount, Out, Bad);
    case EComponentType::Float:
      return ReadPackedIndices<FIndexType<EComponentType::Float, 4>>(P, Count, VertexCount, Out, Bad);
  }
  return false;
}

// Index values, read packed by component type (fractions of the lenient float
// type truncated); a value outside the vertices refuses them all, since
// clamping would invent triangles.
std::optional<std::vector<uint32>> ReadIndexValues(const FDocument& Document, int32 Index, uint64 VertexCount,
                                                   FString& Why) {
  const gltf::FAccessor* Accessor = FindAccessor(Document, Index);
  if (!Accessor || Accessor->Count == 0 || Accessor->Type != EAccessorType::Scalar) return std::nullopt;
  gltf::TGltfResult<gltf::FAccessorBytes> Located = gltf::LocateAccessor(Document, Index);
  if (!Located) {
    Why = "its indices cannot be read: " + Located.Error();
    return std::nullopt;
  }
  const gltf::FAccessorBytes& Bytes = Located.Value();
  std::vector<uint32> Out(std::size_t(Bytes.Count));
  // Large index lists are read in chunks on the thread pool; the first chunk
  // (in order) that holds a bad value names it.
  constexpr std::size_t Chunk = std::size_t(1) << 18;
  const std::size_t Chunks = (std::size_t(Bytes.Count) + Chunk - 1) / Chunk;
  std::vector<int64> BadOf(Chunks, 0);
  std::vector<uint8> ReadOf(Chunks, 0);
  const std::size_t Size = std::size_t(gltf::ComponentSize(Bytes.ComponentType));
  tasks::ParallelForChunks(Chunks, 1, [&](std::size_t Begin, std::size_t End) {
    for (std::size_t C = Begin; C < End; ++C) {
      const uint64 First = uint64(C) * Chunk, Count = std::min<uint64>(Chunk, Bytes.Count - First);
      ReadOf[C] = ReadIndexRange(Bytes.ComponentType, Bytes.First + First * Size, Count, VertexCount,
                                 Out.data() + First, BadOf[C])
                      ? 1
                      : 0;
    }
  });
  int64 Bad = 0;
  bool bRead = true;
  for (std::size_t C = 0; C < Chunks && bRead; ++C) {
    bRead = ReadOf[C] != 0;
    Bad = BadOf[C];
  }
  if (!bRead) {
    Why = str::Printf("index %lld is past its %llu vertices", static_cast<long long>(Bad),
                      static_cast<unsigned long long>(VertexCount));
    return std::nullopt;
  }
  return Out;
}

// Triangle lists from lists, strips and fans; the winding of a strip alternates.
std::vector<uint32> Triangulate(std::vector<uint32> Values, gltf::EPrimitiveMode Mode) {
  const std::size_t N = Values.size();
  if (Mode == gltf::EPrimitiveMode::Triangles) {
    // An incomplete last triangle is cut off: 8 values keep 6.
    Values.resize(N - N % 3);
    return Values;
  }
  std::vector<uint32> Out;
  // Must come before the reserve below, where N - 2 would wrap around for fewer than two values.
  if (N < 3) return Out;
  Out.reserve((N - 2) * 3);
  // Each step adds one triangle, so N values give N - 2 of them: a strip of 5 values yields 9
  // indices.
  for (std::size_t I = 0; I + 2 < N; ++I) {
    if (Mode == gltf::EPrimitiveMode::TriangleStrip) {
      // Odd steps swap their first two corners so that all triangles face the same way: strip 0,
      // 1, 2, 3 gives (0, 1, 2) and (2, 1, 3).
      const bool bOdd = I % 2 == 1;
      Out.insert(Out.end(), {Values[I + (bOdd ? 1 : 0)], Values[I + (bOdd ? 0 : 1)], Values[I + 2]});
    } else {
      // All fan triangles share the first value, placed last: 0, 1, 2, 3 gives (1, 2, 0) and (2,
      // 3, 0).
      Out.insert(Out.end(), {Values[I + 1], Values[I + 2], Values[0]});
    }
  }
  return Out;
}

bool IsTriangleMode(gltf::EPrimitiveMode Mode) {
  return Mode == gltf::EPrimitiveMode::Triangles || Mode == gltf::EPrimitiveMode::TriangleStrip ||
         Mode == gltf::EPrimitiveMode::TriangleFan;
}

FVector3f Sub(const FVector3f& A, const FVector3f& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
FVector3f Add(const FVector3f& A, const FVector3f& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
FVector3f Scale(const FVector3f& A, float S) { return {A.X * S, A.Y * S, A.Z * S}; }
FVector3f Cross(const FVector3f& A, const FVector3f& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
float Dot(const FVector3f& A, const FVector3f& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
// Gives the fallback when the vector has no usable direction. The negated comparison also catches
// a NaN length, which a plain "less than" would let through.
FVector3f Normalized(const FVector3f& V, const FVector3f& Fallback) {
  const float Length = std::sqrt(Dot(V, V));
  if (!(Length > 1e-20f) || !std::isfinite(Length)) return Fallback;
  return {V.X / Length, V.Y / Length, V.Z / Length};
}

template <class T>
void Remap(std::vector<T>& Values, const std::vector<uint32>& Corners) {
  if (Values.empty()) return;
  std::vector<T> Copy(Corners.size());
  for (std::size_t I = 0; I < Corners.size(); ++I) Copy[I] = Values[Corners[I]];
  Values = std::move(Copy);
}

// Every triangle gets its own three corners, each with the face normal: the
// flat shading glTF asks for when a primitive has no normals. Degenerate index
// triples are dropped, as the mesh section would drop them.
void Unweld(std::vector<uint32>& Indices, FProcMeshVertexBuffer& V) {
  std::vector<uint32> Corners;
  Corners.reserve(Indices.size());
  for (std::size_t T = 0; T + 2 < Indices.size(); T += 3) {
    const uint32 A = Indices[T], B = Indices[T + 1], C = Indices[T + 2];
    // Compares indices, not positions: three different vertices at the same place still pass and
    // are handled by the fallback normal below.
    if (A == B || B == C || A == C) continue;
    Corners.insert(Corners.end(), {A, B, C});
  }
  // Positions are remapped before the normals are computed, because the loop below reads the
  // corners of a triangle at T, T + 1 and T + 2. A quad with indices 0, 1, 2, 0, 2, 3 goes from 4
  // vertices to 6.
  Remap(V.Positions, Corners);
  for (std::vector<FVector2f>& UV : V.UVs) Remap(UV, Corners);
  Remap(V.Tangents, Corners);
  Remap(V.Colors, Corners);
  V.Normals.resize(Corners.size());
  for (std::size_t T = 0; T < Corners.size(); T += 3) {
    const FVector3f& P0 = V.Positions[T];
    // A triangle without area has no face normal and takes +Y, which is up in glTF space; the
    // switch to engine axes has not happened yet.
    const FVector3f N = Normalized(Cross(Sub(V.Positions[T + 1], P0), Sub(V.Positions[T + 2], P0)), {0, 1, 0});
    V.Normals[T] = V.Normals[T + 1] = V.Normals[T + 2] = N;
  }
  // The corners now lie in drawing order, so the new indices simply count up. If all triples were
  // dropped, this leaves the list empty, which the caller checks.
  Indices.resize(Corners.size());
  for (std::size_t I = 0; I < Corners.size(); ++I) Indices[I] = uint32(I);
}

// Per-vertex tangents (x, y, z, w) from the UV gradients of each triangle,
// made orthogonal to the normal; w is the handedness of the bitangent.
std::vector<FVector4f> MakeTangents(const std::vector<uint32>& Indices, const FProcMeshVertexBuffer& V,
                                    const std::vector<FVector2f>& UVs) {
  const std::size_t N = V.Positions.size();
  std::vector<FVector3f> Tan(N), Bitan(N);
  // The sums of the vertices in [First, Last), in triangle order. A large
  // primitive splits its vertices into ranges summed at once, each range
  // walking every triangle: a vertex gets its sums in the same order, so the
  // result does not depend on the split.
  auto Accumulate = [&](std::size_t First, std::size_t Last) {
    auto Mine = [First, Last](uint32 K) { return K >= First && K < Last; };
    for (std::size_t T = 0; T + 2 < Indices.size(); T += 3) {
      const uint32 I[3] = {Indices[T], Indices[T + 1], Indices[T + 2]};
      if (!Mine(I[0]) && !Mine(I[1]) && !Mine(I[2])) continue;
      const FVector3f E1 = Sub(V.Positions[I[1]], V.Positions[I[0]]);
      const FVector3f E2 = Sub(V.Positions[I[2]], V.Positions[I[0]]);
      const float U1 = UVs[I[1]].X - UVs[I[0]].X, V1 = UVs[I[1]].Y - UVs[I[0]].Y;
      const float U2 = UVs[I[2]].X - UVs[I[0]].X, V2 = UVs[I[2]].Y - UVs[I[0]].Y;
      const float Det = U1 * V2 - U2 * V1;
      if (!(std::fabs(Det) > 1e-20f)) continue;
      const float R = 1.0f / Det;
      const FVector3f S = Scale(Sub(Scale(E1, V2), Scale(E2, V1)), R);
      const FVector3f B = Scale(Sub(Scale(E2, U1), Scale(E1, U2)), R);
      for (const uint32 K : I) {
        if (!Mine(K)) continue;
        Tan[K] = Add(Tan[K], S);
        Bitan[K] = Add(Bitan[K], B);
      }
    }
  };
  std::vector<FVector4f> Out(N);
  auto Finish = [&](std::size_t First, std::size_t Last) {
    for (std::size_t K = First; K < Last; ++K) {
      const FVector3f& Normal = V.Normals[K];
      const FVector3f Ortho = Sub(Tan[K], Scale(Normal, Dot(Normal, Tan[K])));
      // A vertex without UV gradient gets any direction across its normal.
      const FVector3f Across = std::fabs(Normal.X) < 0.9f ? FVector3f{1, 0, 0} : FVector3f{0, 1, 0};
      const FVector3f Tangent = Normalized(Ortho, Normalized(Cross(Across, Normal), {1, 0, 0}));
      const float W = Dot(Cross(Normal, Tangent), Bitan[K]) < 0.0f ? -1.0f : 1.0f;
      Out[K] = {Tangent.X, Tangent.Y, Tangent.Z, W};
    }
  };
  if (N < ParallelVertices) {
    Accumulate(0, N);
    Finish(0, N);
  } else {
    // At most eight ranges: each more walks every triangle once more.
    tasks::ParallelForChunks(N, std::max(ParallelVertices, (N + 7) / 8), Accumulate);
    tasks::ParallelForChunks(N, ParallelVertices / 2, Finish);
  }
  return Out;
}

// glTF's right-handed Y-up metres become the engine's left-handed Z-up
// centimetres, in place.
void ToEngineSpace(FProcMeshVertexBuffer& V) {
  auto Convert = [&V](std::size_t Begin, std::size_t End) {
    for (std::size_t I = Begin; I < std::min(End, V.Positions.size()); ++I) {
      const FVector3f P = V.Positions[I];
      V.Positions[I] = {100.0f * P.X, 100.0f * P.Z, 100.0f * P.Y};
    }
    for (std::size_t I = Begin; I < std::min(End, V.Normals.size()); ++I) {
      const FVector3f N = V.Normals[I];
      V.Normals[I] = {N.X, N.Z, N.Y};
    }
    for (std::size_t I = Begin; I < std::min(End, V.Tangents.size()); ++I) {
      const FVector4f T = V.Tangents[I];
      V.Tangents[I] = {T.X, T.Z, T.Y, T.W < 0.0f ? -1.0f : 1.0f};
    }
  };
  const std::size_t Count = std::max({V.Positions.size(), V.Normals.size(), V.Tangents.size()});
  if (Count >= ParallelVertices) {
    tasks::ParallelForChunks(Count, ParallelVertices / 2, Convert);
  } else {
    Convert(0, Count);
  }
}

FString TexCoordName(int32 Set) { return "TEXCOORD_" + std::to_string(Set); }

}  // namespace

// Clamps each channel to 0..1 before rounding, so the cast to 8 bits cannot overflow: 0.5 gives
// 127.5 and rounds to 128, and 1.7 gives 255.
FColor QuantizeRound(float R, float G, float B, float A) {
  auto Channel = [](float V) {
    const float Clamped = V > 0.0f ? (V < 1.0f ? V : 1.0f) : 0.0f;  // NaN becomes 0
    return uint8(std::lround(Clamped * 255.0f));
  };
  return FColor(Channel(R), Channel(G), Channel(B), Channel(A));
}

// An index outside the material list gives the defaults: UV set 0 and no tangents to make. The
// budgets keep their defaults here and are the caller's to set.
FPrimitiveOptions OptionsForMaterial(const FDocument& Document, int32 MaterialIndex) {
  FPrimitiveOptions Options;
  if (MaterialIndex < 0 || std::size_t(MaterialIndex) >= Document.Materials.size()) return Options;
  const gltf::FMaterial& M = Document.Materials[std::size_t(MaterialIndex)];
  // A texture transform may name its own UV set, which then replaces the one on the texture
  // reference; a negative value there means it names none.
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
  // Taken from the normal map itself, so it can differ from UVSet when the base colour uses
  // another set.
  if (M.NormalTexture.IsSet()) Options.TangentUVSet = SetOf(M.NormalTexture);
  return Options;
}

std::optional<FSectionData> ReadTrianglePrimitive(const FDocument& Document, const gltf::FPrimitive& Primitive,
                                                  const FPrimitiveOptions& Options, FString* OutWarning) {
  auto Refuse = [&](FString Reason) -> std::optional<FSectionData> {
    if (OutWarning) *OutWarning = std::move(Reason);
    return std::nullopt;
  };
  if (!IsTriangleMode(Primitive.Mode)) return std::nullopt;
  const gltf::FAccessor* PositionAccessor = FindAccessor(Document, Primitive.FindAttribute("POSITION"));
  if (!PositionAccessor || PositionAccessor->Count == 0 ||
      PositionAccessor->Count > uint64(std::numeric_limits<int32>::max())) {
    return std::nullopt;
  }
  const uint64 N = PositionAccessor->Count;
  auto OverBudget = [&] { return Refuse("it has more geometry than the import takes"); };
  if (N > Options.MaxVertices) return OverBudget();
  FSectionData Out;
  FProcMeshVertexBuffer& V = Out.Vertices;
  // Attributes are read in glTF space and turned into engine space at the
  // end; each is its own job, on the thread pool when the primitive is large.
  bool bPositions = false, bNormals = false;
  std::optional<std::vector<uint32>> ReadIndices;
  FString IndexWhy;
  auto Quantized = [](float R, float G, float B, float A) {
    const FColor C = QuantizeRound(R, G, B, A);
    return FLinearColor(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, C.A / 255.0f);
  };
  auto Job = [&](std::size_t Which) {
    switch (Which) {
      case 0:
        bPositions =
            ReadAttribute(Document, Primitive, "POSITION", N, EAccessorType::Vec3, PositionFormat, V.Positions, Make3);
        break;
      case 1:
        if (Primitive.Indices >= 0) ReadIndices = ReadIndexValues(Document, Primitive.Indices, N, IndexWhy);
        break;
      case 2:
        bNormals =
            ReadAttribute(Document, Primitive, "NORMAL", N, EAccessorType::Vec3, DirectionFormat, V.Normals, Make3);
        break;
      case 3:
      case 4:
      case 5:
      case 6: {
        const int32 Set = int32(Which - 3);
        ReadAttribute(Document, Primitive, TexCoordName(Set), N, EAccessorType::Vec2, TexCoordFormat,
                      V.UVs[std::size_t(Set)], Make2);
        break;
      }
      case 7:
        ReadAttribute(Document, Primitive, "TANGENT", N, EAccessorType::Vec4, DirectionFormat, V.Tangents, Make4);
        break;
      default:
        if (!ReadAttribute(Document, Primitive, "COLOR_0", N, EAccessorType::Vec3, ColorFormat, V.Colors,
                           [&](const float* C) { return Quantized(C[0], C[1], C[2], 1.0f); })) {
          ReadAttribute(Document, Primitive, "COLOR_0", N, EAccessorType::Vec4, ColorFormat, V.Colors,
                        [&](const float* C) { return Quantized(C[0], C[1], C[2], C[3]); });
        }
        break;
    }
  };
  constexpr std::size_t Jobs = 9;
  if (N >= ParallelVertices) {
    tasks::ParallelForChunks(Jobs, 1, [&](std::size_t Begin, std::size_t End) {
      for (std::size_t Which = Begin; Which < End; ++Which) Job(Which);
    });
  } else {
    for (std::size_t Which = 0; Which < Jobs; ++Which) Job(Which);
  }
  if (!bPositions) return std::nullopt;

  std::vector<uint32> Values;
  if (Primitive.Indices >= 0) {
    if (!ReadIndices) return IndexWhy.empty() ? std::nullopt : Refuse(IndexWhy);
    Values = std::move(*ReadIndices);
  } else {
    Values.resize(std::size_t(N));
    std::iota(Values.begin(), Values.end(), 0u);
  }
  // A strip or fan makes three indices per value.
  if ((Primitive.Mode == gltf::EPrimitiveMode::Triangles ? 1 : 3) * uint64(Values.size()) > Options.MaxIndices)
    return OverBudget();
  Out.Indices = Triangulate(std::move(Values), Primitive.Mode);
  if (Out.Indices.empty()) return std::nullopt;

  if (!bNormals) {
    // Every corner becomes a vertex of its own.
    if (Out.Indices.size() > Options.MaxVertices) return OverBudget();
    Unweld(Out.Indices, V);
    if (Out.Indices.empty()) return std::nullopt;
  }
  const bool bMakeTangents = V.Tangents.empty() && Options.TangentUVSet >= 0 && Options.TangentUVSet < 4 &&
                             !V.UVs[std::size_t(Options.TangentUVSet)].empty();
  if (bMakeTangents) V.Tangents = MakeTangents(Out.Indices, V, V.UVs[std::size_t(Options.TangentUVSet)]);
  if (Options.UVSet > 0 && Options.UVSet < 4) std::swap(V.UVs[0], V.UVs[std::size_t(Options.UVSet)]);
  ToEngineSpace(V);
  return Out;
}

}  // namespace kelvo::gltfimport
