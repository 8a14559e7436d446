/*
 * Runs the reader on small models built in memory or in a temporary folder, and checks the parsed
 * fields, the accessor values and the scene walk. One parameterized test loads the same triangle
 * from three kinds of storage and expects the same result from each. The others cover who owns the
 * buffer bytes, materials, strided accessors, shared nodes, size caps and the telling apart of
 * older versions. Results are asserted before Value() is used, since Value() on a failed result
 * throws.
 */
#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "engine/gltf/Accessor.h"
#include "engine/gltf/Reader.h"
#include "engine/gltf/SceneWalk.h"
#include "engine/gltf/tests/TestModel.h"

namespace kelvo::gltf {
namespace {

using namespace test;

// One way to store the triangle: Load writes the files it needs into the folder, reads the model
// back and returns the outcome.
struct FTriangleForm {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest requires.
  const char* Label;
  std::function<TGltfResult<FDocument>(const FTempDir&)> Load;
};

class TriangleFormsTest : public ::testing::TestWithParam<FTriangleForm> {};

// The expectations hold for every form, so a new form has to describe the same mesh, material and
// node, whatever its buffer looks like.
TEST_P(TriangleFormsTest, ReadsTheTriangleMeshMaterialAndNode) {
  FTempDir dir;
  TGltfResult<FDocument> loaded = GetParam().Load(dir);
  ASSERT_TRUE(loaded) << loaded.Error();
  const FDocument& d = loaded.Value();

  EXPECT_EQ(d.Asset.Version, "2.0");
  EXPECT_EQ(d.Scene, 0);
  ASSERT_EQ(d.Meshes.size(), 1u);
  ASSERT_EQ(d.Meshes[0].Primitives.size(), 1u);
  const FPrimitive& primitive = d.Meshes[0].Primitives[0];
  EXPECT_EQ(primitive.Mode, EPrimitiveMode::Triangles);
  // FindAttribute answers -1 for a name that is not there, and a name that differs only in case
  // counts as not there.
  EXPECT_EQ(primitive.FindAttribute("position"), -1) << "attribute names are exact";

  TGltfResult<std::vector<float>> positions = ReadAccessorFloats(d, primitive.FindAttribute("POSITION"));
  ASSERT_TRUE(positions) << positions.Error();
  EXPECT_EQ(positions.Value(), std::vector<float>(std::begin(TrianglePositions), std::end(TrianglePositions)));
  TGltfResult<std::vector<uint32>> indices = ReadPrimitiveIndices(d, primitive);
  ASSERT_TRUE(indices) << indices.Error();
  EXPECT_EQ(indices.Value(), (std::vector<uint32>{0, 1, 2}));

  ASSERT_EQ(d.Materials.size(), 1u);
  const FMaterial& m = d.Materials[0];
  EXPECT_EQ(m.Name, "Red");
  EXPECT_EQ(m.PbrMetallicRoughness.BaseColorFactor, (std::array<double, 4>{1, 0, 0, 1}));
  EXPECT_DOUBLE_EQ(m.PbrMetallicRoughness.MetallicFactor, 0.25);
  EXPECT_DOUBLE_EQ(m.PbrMetallicRoughness.RoughnessFactor, 1.0);
  EXPECT_EQ(m.AlphaMode, EAlphaMode::Mask);
  EXPECT_DOUBLE_EQ(m.AlphaCutoff, 0.3);
  EXPECT_TRUE(m.bDoubleSided);

  TGltfResult<std::vector<FWalkedNode>> walk = WalkScene(d, d.Scene);
  ASSERT_TRUE(walk) << walk.Error();
  ASSERT_EQ(walk.Value().size(), 1u);
  EXPECT_EQ(d.Nodes[0].Name, "Tri");
  // Elements 12 to 14 of a world matrix hold the translation, here (1, 2, 3). The walk has a
  // single node, so this is the node's own transform.
  EXPECT_DOUBLE_EQ(walk.Value()[0].World[12], 1);
  EXPECT_DOUBLE_EQ(walk.Value()[0].World[13], 2);
  EXPECT_DOUBLE_EQ(walk.Value()[0].World[14], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TriangleFormsTest,
    ::testing::Values(FTriangleForm{"ExternalBin",
                                    [](const FTempDir& dir) {
                                      // The file name holds a real space while the URI says %20,
                                      // so this form loads only if the URI is percent-decoded
                                      // before the file is opened.
                                      WriteBytes(dir.File("data/tri angle.bin"), TriangleBytes());
                                      WriteText(dir.File("model.gltf"),
                                                TriangleJson(R"({"uri": "data/tri%20angle.bin", "byteLength": 44})"));
                                      return LoadFromFile(dir.File("model.gltf"));
                                    }},
                      FTriangleForm{"Glb",
                                    [](const FTempDir& dir) {
                                      const std::vector<uint8> bin = TriangleBytes();
                                      // The upper-case extension checks that the GLB reader is
                                      // chosen without regard to case. The byteLength is 42 here
                                      // and 44 in the other forms, and the mesh must read the
                                      // same.
                                      WriteBytes(dir.File("model.GLB"),
                                                 MakeGlb(TriangleJson(R"({"byteLength": 42})"), &bin));
                                      return LoadFromFile(dir.File("model.GLB"));
                                    }},
                      FTriangleForm{"EmbeddedDataUri",
                                    [](const FTempDir& dir) {
                                      // The bytes travel inside the JSON, so no second file is
                                      // written.
                                      WriteText(dir.File("model.gltf"),
                                                TriangleJson("{\"uri\": \"data:application/octet-stream;base64," +
                                                             Base64(TriangleBytes()) + "\", \"byteLength\": 44}"));
                                      return LoadFromFile(dir.File("model.gltf"));
                                    }}),
    [](const ::testing::TestParamInfo<FTriangleForm>& param) { return FString(param.param.Label); });

// Bytes read from files are used where they were read, not copied into each
// buffer, and stay alive with any copy of the document.
TEST(GltfReaderTest, BuffersFromFilesAreUsedInPlaceAndLiveAsLongAsTheDocument) {
  FTempDir dir;
  const std::vector<uint8> bin = TriangleBytes();
  WriteBytes(dir.File("model.glb"), MakeGlb(TriangleJson(R"({"byteLength": 42})"), &bin));
  WriteBytes(dir.File("tri.bin"), TriangleBytes());
  WriteText(dir.File("model.gltf"), TriangleJson(R"({"uri": "tri.bin", "byteLength": 44})"));
  for (const char* name : {"model.glb", "model.gltf"}) {
    SCOPED_TRACE(name);
    // Declared outside the inner block so that it outlives the result it is copied from.
    std::optional<FDocument> copy;
    {
      // The result dies at the end of this block. After that only the copy keeps the file's bytes
      // alive, which is what the read below relies on.
      TGltfResult<FDocument> loaded = LoadFromFile(dir.File(name));
      ASSERT_TRUE(loaded) << loaded.Error();
      const FBuffer& buffer = loaded.Value().Buffers[0];
      EXPECT_TRUE(buffer.Data.empty()) << "no copy of the bytes";
      EXPECT_EQ(buffer.Bytes().size(), buffer.ByteLength);
      // Equal addresses show that Bytes() hands out the view into the file's storage and not a
      // duplicate.
      EXPECT_EQ(buffer.Bytes().data(), buffer.InPlace.data());
      // Copies the document's shared owners along with its views, so both documents point at the
      // same bytes.
      copy = loaded.Value();
    }
    TGltfResult<std::vector<float>> positions = ReadAccessorFloats(*copy, 0);
    ASSERT_TRUE(positions) << positions.Error();
    EXPECT_EQ(positions.Value(), std::vector<float>(std::begin(TrianglePositions), std::end(TrianglePositions)));
  }
  // Bytes the caller keeps are copied: they may go away after the read.
  std::vector<uint8> glb = MakeGlb(TriangleJson(R"({"byteLength": 42})"), &bin);
  // The root folder can be empty because the only buffer lies in the binary chunk and no path is
  // resolved.
  TGltfResult<FDocument> fromMemory = LoadFromBinary(glb, "");
  ASSERT_TRUE(fromMemory) << fromMemory.Error();
  // Wipes the source after loading. A document that still looked into glb would now read zeros.
  std::fill(glb.begin(), glb.end(), uint8(0));
  // Float 3 is the first component of the second vertex, as each position has three.
  EXPECT_EQ(ReadAccessorFloats(fromMemory.Value(), 0).Value()[3], TrianglePositions[3]);
}

// Covers values that are given, values that are left out and fall back to defaults, and extension
// data that ends up in ordinary members of the material.
TEST(GltfReaderTest, MaterialExtensionsTexturesAndSamplersBecomePlainFields) {
  const char* json = R"({
    "asset": {"version": "2.0"},
    "bufferViews": [{"buffer": 0, "byteLength": 4}],
    "buffers": [{"byteLength": 4}],
    "images": [{"uri": "tex/albedo.png"}, {"bufferView": 0, "mimeType": "image/png", "name": "Inline"}],
    "samplers": [{"wrapS": 33071, "wrapT": 33648}],
    "textures": [{"source": 0, "sampler": 0}, {"source": 1}],
    "materials": [{
      "normalTexture": {"index": 1, "texCoord": 1, "scale": 0.5},
      "occlusionTexture": {"index": 0, "strength": 0.75},
      "emissiveTexture": {"index": 0},
      "emissiveFactor": [0.1, 0.2, 0.3],
      "pbrMetallicRoughness": {"baseColorTexture": {"index": 0, "extensions": {"KHR_texture_transform":
          {"offset": [0.5, 0.25], "rotation": 1.5, "scale": [2, 3], "texCoord": 1}}}},
      "extensions": {"khr_materials_pbrSpecularGlossiness": {"diffuseTexture": {"index": 1},
          "specularFactor": [0.4, 0.5, 0.6], "glossinessFactor": 0.2},
          "CLO_materials_reflection_intensity": {"reflectionFactor": 0.9}}
    }]
  })";
  FReadOptions options;
  // The one buffer has no uri and there is no binary chunk, so loading it would fail. With loading
  // off, only the structure is read.
  options.bLoadBuffers = false;
  TGltfResult<FDocument> loaded = LoadFromText(json, "/models", options);
  ASSERT_TRUE(loaded) << loaded.Error();
  const FDocument& d = loaded.Value();
  // The JSON names no default scene, and -1 stands for that.
  EXPECT_EQ(d.Scene, -1);
  EXPECT_TRUE(d.Buffers[0].Data.empty());
  EXPECT_EQ(d.Images[0].Uri, "tex/albedo.png");
  EXPECT_EQ(d.Images[1].BufferView, 0);
  EXPECT_EQ(d.Images[1].MimeType, "image/png");
  // Wrap modes keep the numbers written in the JSON; they are not mapped to an enum.
  EXPECT_EQ(d.Samplers[0].WrapS, 33071);
  EXPECT_EQ(d.Samplers[0].WrapT, 33648);
  // The second texture names no sampler, so its index is -1.
  EXPECT_EQ(d.Textures[1].Sampler, -1);

  const FMaterial& m = d.Materials[0];
  EXPECT_EQ(m.NormalTexture.Index, 1);
  EXPECT_EQ(m.NormalTexture.TexCoord, 1);
  EXPECT_DOUBLE_EQ(m.NormalTexture.Scale, 0.5);
  // The "strength" of an occlusion texture lands in the same Scale member that holds the "scale"
  // of a normal texture.
  EXPECT_DOUBLE_EQ(m.OcclusionTexture.Scale, 0.75);
  EXPECT_TRUE(m.EmissiveTexture.IsSet());
  // A texture the material does not mention still exists as a member, so code has to ask IsSet()
  // before using its index.
  EXPECT_FALSE(m.PbrMetallicRoughness.MetallicRoughnessTexture.IsSet());
  EXPECT_EQ(m.EmissiveFactor, (std::array<double, 3>{0.1, 0.2, 0.3}));
  EXPECT_EQ(m.AlphaMode, EAlphaMode::Opaque);

  const auto& transform = m.PbrMetallicRoughness.BaseColorTexture.Transform;
  ASSERT_TRUE(transform.has_value());
  EXPECT_EQ(transform->Offset, (std::array<double, 2>{0.5, 0.25}));
  EXPECT_DOUBLE_EQ(transform->Rotation, 1.5);
  EXPECT_EQ(transform->Scale, (std::array<double, 2>{2, 3}));
  // This is the texCoord written inside the transform extension, stored with the transform.
  EXPECT_EQ(transform->TexCoord, 1);
  // Without the extension the optional stays empty; it is not filled with an identity transform.
  EXPECT_FALSE(m.NormalTexture.Transform.has_value());

  ASSERT_TRUE(m.SpecularGlossiness.has_value()) << "extension names match without regard to case";
  EXPECT_EQ(m.SpecularGlossiness->DiffuseTexture.Index, 1);
  EXPECT_EQ(m.SpecularGlossiness->SpecularFactor, (std::array<double, 3>{0.4, 0.5, 0.6}));
  EXPECT_DOUBLE_EQ(m.SpecularGlossiness->GlossinessFactor, 0.2);
  // The JSON gives no diffuse factor, so this is the default of all ones.
  EXPECT_EQ(m.SpecularGlossiness->DiffuseFactor, (std::array<double, 4>{1, 1, 1, 1}));
  ASSERT_TRUE(m.ReflectionFactor.has_value());
  EXPECT_DOUBLE_EQ(*m.ReflectionFactor, 0.9);
  // The names keep their spelling but not their order: the JSON lists
  // khr_materials_pbrSpecularGlossiness first, and here it comes second.
  EXPECT_EQ(m.ExtensionNames,
            (std::vector<FString>{"CLO_materials_reflection_intensity", "khr_materials_pbrSpecularGlossiness"}));
}

// All three accessors share one buffer view, so each element must be found by the view's stride
// and not by the element's own size.
TEST(GltfReaderTest, InterleavedNormalizedAndUnsignedAccessorsReadPerElement) {
  // Two vertices of stride 8: a normalized ubyte VEC2 at 0 and a ushort SCALAR at 4.
  std::vector<uint8> bytes = {255, 0, 0, 0, 7, 0, 0, 0, 0, 255, 0, 0, 9, 1, 0, 0};
  const FString json = R"({
    "asset": {"version": "2.0"},
    "accessors": [
      {"bufferView": 0, "componentType": 5121, "normalized": true, "count": 2, "type": "VEC2"},
      {"bufferView": 0, "byteOffset": 4, "componentType": 5123, "count": 2, "type": "SCALAR"},
      {"bufferView": 0, "byteOffset": 4, "componentType": 5122, "count": 2, "type": "SCALAR"}
    ],
    "bufferViews": [{"buffer": 0, "byteLength": 16, "byteStride": 8}],
    "buffers": [{"uri": "data:application/octet-stream;base64,)" +
                       Base64(bytes) + R"(", "byteLength": 16}]
  })";
  TGltfResult<FDocument> loaded = LoadFromText(json, "");
  ASSERT_TRUE(loaded) << loaded.Error();
  TGltfResult<std::vector<float>> uv = ReadAccessorFloats(loaded.Value(), 0);
  ASSERT_TRUE(uv) << uv.Error();
  // Element 0 is the bytes 255, 0 at offset 0 and element 1 is 0, 255 at offset 8. Normalizing
  // divides by 255, which gives 1, 0 and 0, 1.
  EXPECT_EQ(uv.Value(), (std::vector<float>{1, 0, 0, 1}));
  TGltfResult<std::vector<uint32>> ids = ReadAccessorUInts(loaded.Value(), 1);
  ASSERT_TRUE(ids) << ids.Error();
  // The second value starts at 4 + 8 = 12, where the bytes 9, 1 read little-endian make 9 + 256 =
  // 265.
  EXPECT_EQ(ids.Value(), (std::vector<uint32>{7, 265}));
  EXPECT_FALSE(ReadAccessorUInts(loaded.Value(), 2)) << "signed components are no unsigned integers";
  EXPECT_FALSE(ReadAccessorFloats(loaded.Value(), 3)) << "accessor index past the end";

  TGltfResult<FAccessorBytes> located = LocateAccessor(loaded.Value(), 1);
  ASSERT_TRUE(located) << located.Error();
  // A data URI is decoded into the buffer's own Data, so the located pointer lies there, moved on
  // by the accessor's byteOffset of 4.
  EXPECT_EQ(located.Value().First, loaded.Value().Buffers[0].Data.data() + 4);
  // The stride is the view's 8 bytes, not the 2 bytes of one ushort.
  EXPECT_EQ(located.Value().Stride, 8u);
  EXPECT_EQ(located.Value().Count, 2u);
  EXPECT_EQ(located.Value().Components, 1u);
  EXPECT_EQ(located.Value().ComponentType, EComponentType::UnsignedShort);
  EXPECT_FALSE(LocateAccessor(loaded.Value(), -1));
}

// Leaf is a child of both A and B. The transforms of the two parents differ, so the leaf's matrix
// shows which path was taken.
TEST(GltfReaderTest, SceneWalkVisitsSharedChildOnceAndComposesTransforms) {
  const char* json = R"({
    "asset": {"version": "2.0"},
    "scenes": [{"nodes": [0, 1]}],
    "nodes": [
      {"name": "A", "children": [2], "translation": [10, 0, 0]},
      {"name": "B", "children": [2], "scale": [2, 2, 2]},
      {"name": "Leaf", "translation": [0, 1, 0], "rotation": [0, 0, 0.7071067811865476, 0.7071067811865476]},
      {"name": "Unused"}
    ]
  })";
  TGltfResult<FDocument> loaded = LoadFromText(json, "");
  ASSERT_TRUE(loaded) << loaded.Error();
  TGltfResult<std::vector<FWalkedNode>> walk = WalkScene(loaded.Value(), 0);
  ASSERT_TRUE(walk) << walk.Error();
  // Three of the four nodes: Unused is not reached from the scene, and Leaf counts once.
  ASSERT_EQ(walk.Value().size(), 3u);
  EXPECT_EQ(walk.Value()[0].Node, 0);
  // Depth first: Leaf follows A at once, before the second root B, and so has A as its parent.
  EXPECT_EQ(walk.Value()[1].Node, 2);
  EXPECT_EQ(walk.Value()[1].Parent, 0);
  EXPECT_EQ(walk.Value()[2].Node, 1);
  const FMatrix4& leaf = walk.Value()[1].World;
  // A moves by (10, 0, 0) and Leaf by (0, 1, 0), which makes (10, 1, 0). Reached through B, whose
  // scale is 2, the leaf would be at (0, 2, 0) instead.
  EXPECT_NEAR(leaf[12], 10, 1e-12);
  EXPECT_NEAR(leaf[13], 1, 1e-12);
  // A quarter turn about Z maps X onto Y.
  EXPECT_NEAR(leaf[0], 0, 1e-12);
  // The first column is the image of the X axis, here (0, 1, 0): the cosine of 90 degrees is 0 and
  // the sine is 1.
  EXPECT_NEAR(leaf[1], 1, 1e-12);
  // The document has only scene 0, so index 1 is an error and not an empty walk.
  EXPECT_FALSE(WalkScene(loaded.Value(), 1));
}

TEST(GltfReaderTest, BufferCapsRefuseBeforeLoading) {
  FTempDir dir;
  WriteBytes(dir.File("a.bin"), TriangleBytes());
  WriteText(dir.File("model.gltf"), TriangleJson(R"({"uri": "a.bin", "byteLength": 44})"));
  FReadOptions small;
  // The buffer declares 44 bytes, so a total cap of 40 refuses it on the declared size alone.
  small.MaxTotalBufferBytes = 40;
  TGltfResult<FDocument> refused = LoadFromFile(dir.File("model.gltf"), small);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.Error().find("Quota exceeded"), FString::npos) << refused.Error();
  // The caps are inclusive: exactly 44 bytes pass. The same value also limits the size of the
  // external file that is read.
  small.MaxTotalBufferBytes = 44;
  EXPECT_TRUE(LoadFromFile(dir.File("model.gltf"), small));
  // The total cap still allows 44 bytes, so only the cap on a single buffer can refuse now, and
  // the message has to name it.
  small.MaxBufferBytes = 43;
  refused = LoadFromFile(dir.File("model.gltf"), small);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.Error().find("MaxBufferByteLength"), FString::npos) << refused.Error();
}

}  // namespace
}  // namespace kelvo::gltf

namespace kelvo::gltf {
namespace {

// Older documents are told apart from broken ones, so an importer can hand them on.
TEST(GltfReaderTest, GltfOneDocumentsAreRefusedAsOlderVersions) {
  // A version of 1 counts as older whether it is a number or a string, also with a third part as
  // in "1.0.2". A 2.0 document with a malformed "scenes" and a version that is a boolean are plain
  // errors.
  const struct {
    const char* Json;
    bool bOlder;
  } Cases[] = {
      {R"({"asset": {"version": 1}})", true},       {R"({"asset": {"version": "1.0"}})", true},
      {R"({"asset": {"version": "1.0.2"}})", true}, {R"({"asset": {"version": "2.0"}, "scenes": 7})", false},
      {R"({"asset": {"version": true}})", false},
  };
  for (const auto& Case : Cases) {
    // No case declares a buffer, so the folder is never used.
    const TGltfResult<FDocument> Read = LoadFromText(Case.Json, "/m");
    ASSERT_FALSE(Read) << Case.Json;
    EXPECT_EQ(Read.IsOlderVersion(), Case.bOlder) << Case.Json << ": " << Read.Error();
  }
  // A GLB of version 1 says so in its header.
  std::vector<uint8> Glb = {'g', 'l', 'T', 'F', 1, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The 20 bytes are the smallest size SplitGlb accepts, and byte 4 holds the version, so the read
  // gets past the size and magic checks and stops at the version.
  const TGltfResult<FDocument> Binary = LoadFromBinary(Glb, "/m");
  ASSERT_FALSE(Binary);
  EXPECT_TRUE(Binary.IsOlderVersion()) << Binary.Error();
  // With version 2 the same bytes get past the version and length checks and fail at the chunk
  // type, which is 0 and not JSON. That is a broken file, not an older one.
  Glb[4] = 2;
  EXPECT_FALSE(LoadFromBinary(Glb, "/m").IsOlderVersion());
}

}  // namespace
}  // namespace kelvo::gltf
