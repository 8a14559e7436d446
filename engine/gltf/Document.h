#pragma once
// The glTF 2.0 document model: plain values, indices into the document's arrays
// (-1 when absent). Every index has been range-checked by the parser.

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::gltf {

// Column-major 4x4, as glTF stores "matrix".
using FMatrix4 = std::array<double, 16>;
inline constexpr FMatrix4 IdentityMatrix4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

enum class EComponentType : int32 {
  Byte = 5120,
  UnsignedByte = 5121,
  Short = 5122,
  UnsignedShort = 5123,
  UnsignedInt = 5125,
  Float = 5126,
};

enum class EAccessorType : uint8 { Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };

enum class EPrimitiveMode : int32 {
  Points = 0,
  Lines = 1,
  LineLoop = 2,
  LineStrip = 3,
  Triangles = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

enum class EAlphaMode : uint8 { Opaque, Mask, Blend };

struct FAsset {
  FString Version;
  FString MinVersion;
  FString Generator;
  FString Copyright;
};

struct FScene {
  FString Name;
  std::vector<int32> Nodes;
};

struct FNode {
  FString Name;
  std::vector<int32> Children;
  int32 Mesh = -1;
  int32 Camera = -1;
  int32 Skin = -1;
  bool bHasMatrix = false;
  FMatrix4 Matrix = IdentityMatrix4;
  std::array<double, 3> Translation = {0, 0, 0};
  std::array<double, 4> Rotation = {0, 0, 0, 1};  // x, y, z, w
  std::array<double, 3> Scale = {1, 1, 1};

  // "matrix" when given, else translation * rotation * scale.
  FMatrix4 LocalMatrix() const;
};

struct FPrimitive {
  // Attribute names are compared exactly ("POSITION", "TEXCOORD_0", ...).
  std::map<FString, int32, std::less<>> Attributes;
  int32 Indices = -1;
  int32 Material = -1;
  EPrimitiveMode Mode = EPrimitiveMode::Triangles;

  int32 FindAttribute(std::string_view name) const;
};

struct FMesh {
  FString Name;
  std::vector<FPrimitive> Primitives;
};

// Elements of an accessor replaced by "sparse": Count indices (unsigned
// integers, increasing) and as many elements of the accessor's own type.
struct FAccessorSparse {
  uint64 Count = 0;
  int32 IndicesBufferView = -1;
  uint64 IndicesByteOffset = 0;
  EComponentType IndicesComponentType = EComponentType::UnsignedInt;
  int32 ValuesBufferView = -1;
  uint64 ValuesByteOffset = 0;
};

struct FAccessor {
  FString Name;
  int32 BufferView = -1;
  uint64 ByteOffset = 0;
  EComponentType ComponentType = EComponentType::Float;
  bool bNormalized = false;
  uint64 Count = 0;
  EAccessorType Type = EAccessorType::Scalar;
  std::vector<double> Min;
  std::vector<double> Max;
  bool bSparse = false;
  FAccessorSparse Sparse;  // meaningful when bSparse
};

struct FBufferView {
  FString Name;
  int32 Buffer = -1;
  uint64 ByteOffset = 0;
  uint64 ByteLength = 0;
  uint32 ByteStride = 0;  // 0: tightly packed
  int32 Target = 0;
};

struct FBuffer {
  FString Name;
  FString Uri;  // as written; empty for the GLB binary chunk
  uint64 ByteLength = 0;
  // Bytes the buffer owns (data URIs, documents built in memory); empty when
  // its bytes are read in place (below).
  std::vector<uint8> Data;
  // Bytes kept in the document's file storage: the GLB binary chunk and
  // external buffer files are used where they were read, not copied.
  std::span<const uint8> InPlace;

  // Exactly ByteLength bytes once loaded, empty before.
  std::span<const uint8> Bytes() const { return InPlace.data() ? InPlace : std::span<const uint8>(Data); }
};

struct FImage {
  FString Name;
  FString Uri;
  FString MimeType;
  int32 BufferView = -1;
};

struct FSampler {
  FString Name;
  int32 MagFilter = 0;
  int32 MinFilter = 0;
  int32 WrapS = 10497;
  int32 WrapT = 10497;
};

struct FTexture {
  FString Name;
  int32 Sampler = -1;
  int32 Source = -1;
};

// KHR_texture_transform on a texture reference.
struct FTextureTransform {
  std::array<double, 2> Offset = {0, 0};
  double Rotation = 0;
  std::array<double, 2> Scale = {1, 1};
  int32 TexCoord = -1;  // -1: not overridden
};

struct FTextureInfo {
  int32 Index = -1;
  int32 TexCoord = 0;
  double Scale = 1;  // normal "scale" or occlusion "strength"; 1 elsewhere
  std::optional<FTextureTransform> Transform;

  bool IsSet() const noexcept { return Index >= 0; }
};

struct FPbrMetallicRoughness {
  std::array<double, 4> BaseColorFactor = {1, 1, 1, 1};
  FTextureInfo BaseColorTexture;
  double MetallicFactor = 1;
  double RoughnessFactor = 1;
  FTextureInfo MetallicRoughnessTexture;
};

// KHR_materials_pbrSpecularGlossiness.
struct FPbrSpecularGlossiness {
  std::array<double, 4> DiffuseFactor = {1, 1, 1, 1};
  FTextureInfo DiffuseTexture;
  std::array<double, 3> SpecularFactor = {1, 1, 1};
  double GlossinessFactor = 1;
  FTextureInfo SpecularGlossinessTexture;
};

struct FMaterial {
  FString Name;
  FPbrMetallicRoughness PbrMetallicRoughness;
  FTextureInfo NormalTexture;
  FTextureInfo OcclusionTexture;
  FTextureInfo EmissiveTexture;
  std::array<double, 3> EmissiveFactor = {0, 0, 0};
  EAlphaMode AlphaMode = EAlphaMode::Opaque;
  double AlphaCutoff = 0.5;
  bool bDoubleSided = false;
  std::optional<FPbrSpecularGlossiness> SpecularGlossiness;
  std::optional<double> ReflectionFactor;  // CLO_materials_reflection_intensity
  std::vector<FString> ExtensionNames;     // keys of "extensions", sorted by byte value
};

// A skin: the joints (nodes) a skinned mesh's JOINTS_n attributes index, and
// an accessor of one inverse bind matrix (MAT4) per joint, or -1 for identity.
struct FSkin {
  FString Name;
  int32 InverseBindMatrices = -1;
  int32 Skeleton = -1;
  std::vector<int32> Joints;
};

enum class EAnimationPath : uint8 { Translation, Rotation, Scale, Weights, Other };
enum class EInterpolation : uint8 { Linear, Step, CubicSpline };

struct FAnimationSampler {
  int32 Input = -1;   // key times, scalar floats
  int32 Output = -1;  // values (three per key for CubicSpline: in-tangent, value, out-tangent)
  EInterpolation Interpolation = EInterpolation::Linear;
};

struct FAnimationChannel {
  int32 Sampler = -1;
  int32 Node = -1;  // -1: animates something an extension names
  EAnimationPath Path = EAnimationPath::Other;
};

struct FAnimation {
  FString Name;
  std::vector<FAnimationChannel> Channels;
  std::vector<FAnimationSampler> Samplers;
};

struct FDocument {
  FAsset Asset;
  int32 Scene = -1;  // default scene, -1 when the document names none
  std::vector<FScene> Scenes;
  std::vector<FNode> Nodes;
  std::vector<FMesh> Meshes;
  std::vector<FAccessor> Accessors;
  std::vector<FBufferView> BufferViews;
  std::vector<FBuffer> Buffers;
  std::vector<FImage> Images;
  std::vector<FSampler> Samplers;
  std::vector<FTexture> Textures;
  std::vector<FMaterial> Materials;
  std::vector<FSkin> Skins;
  std::vector<FAnimation> Animations;
  // Why the skins and animations were dropped (both empty then); empty when
  // they were read.
  FString SkinningError;
  std::vector<FString> ExtensionsUsed;
  std::vector<FString> ExtensionsRequired;
  FString RootFolder;  // folder that relative URIs resolve against
  // Owners of the bytes that buffers use in place; shared so that a copied
  // document keeps them alive.
  std::vector<std::shared_ptr<const uint8[]>> FileStorage;
};

uint32 ComponentCount(EAccessorType type) noexcept;
uint32 ComponentSize(EComponentType type) noexcept;

}  // namespace kelvo::gltf
