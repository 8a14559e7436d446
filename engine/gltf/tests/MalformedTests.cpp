// Documents that are broken, or valid in unusual ways: each loads and reads
// completely, or fails with a reason; none crashes or reads out of bounds.

#include <functional>

#include <gtest/gtest.h>

#include "engine/gltf/Accessor.h"
#include "engine/gltf/Reader.h"
#include "engine/gltf/SceneWalk.h"
#include "engine/gltf/tests/TestModel.h"

namespace kelvo::gltf {
namespace {

using namespace test;

// The name must match the file WriteGltf puts beside the document. Several cases also search for
// pieces of this text, so rewording it breaks their edits.
const FString ExternalBuffer = R"({"uri": "tri.bin", "byteLength": 44})";

// Returns the valid triangle document, with from replaced by to when from is given. An empty to
// deletes the matched text, as the NonIndexed case does. The search text has to be long enough to
// hit only the intended place: "type" is included with "count" to tell the vertex accessor from
// the index accessor.
FString Triangle(std::string_view from = {}, std::string_view to = {}) {
  const FString json = TriangleJson(ExternalBuffer);
  if (from.empty()) {
    return json;
  }
  // Without this check, a change to the shared JSON could turn a case into a test of the unedited
  // document. It is an EXPECT because ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_NE(json.find(from), FString::npos) << "the case edits nothing: " << from;
  return str::ReplaceAll(json, from, to);
}

// Writes the buffer as well as the document, so a failing case fails for its edit and not for a
// missing file.
FString WriteGltf(const FTempDir& dir, std::string_view json) {
  WriteBytes(dir.File("tri.bin"), TriangleBytes());
  WriteText(dir.File("model.gltf"), json);
  return dir.File("model.gltf");
}

// The "glb" extension matters: LoadFromFile picks the binary reader by it, even when the bytes are
// broken.
FString WriteGlb(const FTempDir& dir, const std::vector<uint8>& bytes) {
  WriteBytes(dir.File("model.glb"), bytes);
  return dir.File("model.glb");
}

// The buffer has no uri, which ties it to the GLB's binary chunk instead of an external file.
std::vector<uint8> TriangleGlb() {
  const std::vector<uint8> bin = TriangleBytes();
  return MakeGlb(TriangleJson(R"({"byteLength": 44})"), &bin);
}

// Overwrites four bytes in little-endian order, as GLB stores its integers: 0x01020304 becomes 04
// 03 02 01. The offset is not checked, so offset + 4 must not exceed the size.
void PutU32(std::vector<uint8>& bytes, std::size_t offset, uint32 v) {
  for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = uint8(v >> (8 * i));
}

// Loads, walks every scene and reads every accessor and primitive.
TGltfResult<FDocument> LoadAndReadAll(const FString& path) {
  // The stages run in a fixed order: load, scenes, accessors, primitives. The first failure ends
  // the run, so a case's expected reason must be the one from the earliest stage that rejects the
  // document.
  TGltfResult<FDocument> loaded = LoadFromFile(path);
  if (!loaded) {
    return loaded;
  }
  const FDocument& d = loaded.Value();
  for (std::size_t s = 0; s < d.Scenes.size(); ++s) {
    // The walk result holds another value type, so its reason is wrapped again to fit this
    // function's return type.
    if (auto walk = WalkScene(d, int32(s)); !walk) return Fail(walk.Error());
  }
  for (std::size_t a = 0; a < d.Accessors.size(); ++a) {
    if (auto values = ReadAccessorFloats(d, int32(a)); !values) return Fail(values.Error());
  }
  for (const FMesh& mesh : d.Meshes) {
    for (const FPrimitive& primitive : mesh.Primitives) {
      if (auto indices = ReadPrimitiveIndices(d, primitive); !indices) return Fail(indices.Error());
    }
  }
  return loaded;
}

// One row of the table: how to create the document, and what loading and reading it must lead to.
struct FMalformedCase {
  const char* Label;
  // Creates the files in the test's own temporary folder and returns the path to load. It is
  // called when the test runs, not when the table is built.
  std::function<FString(const FTempDir&)> Write;
  // Covers the whole of LoadAndReadAll, so a document that loads but has an unreadable accessor
  // counts as false.
  bool bLoads;
  // An empty string is found in any text, so a failing case has to fill this in for its reason to
  // be tested.
  const char* Reason = "";  // part of the failure reason
  // Further checks on the loaded document, called only when bLoads is true. May stay null.
  std::function<void(const FDocument&)> Check = nullptr;
};

// With no index accessor, the reader has to number the vertices itself: three positions give 0, 1,
// 2.
void ExpectNonIndexedTriangle(const FDocument& d) {
  TGltfResult<std::vector<uint32>> indices = ReadPrimitiveIndices(d, d.Meshes[0].Primitives[0]);
  // Has to stop here on failure, since Value() on a failed result throws std::bad_variant_access.
  ASSERT_TRUE(indices);
  EXPECT_EQ(indices.Value(), (std::vector<uint32>{0, 1, 2}));
}

// Accessors 0 and 2 share one buffer view and differ only in byteOffset. A reader that ignored the
// stride would take the first normal for the second position.
void ExpectInterleavedStride24(const FDocument& d) {
  TGltfResult<std::vector<float>> positions = ReadAccessorFloats(d, 0);
  TGltfResult<std::vector<float>> normals = ReadAccessorFloats(d, 2);
  ASSERT_TRUE(positions && normals);
  EXPECT_EQ(positions.Value(), std::vector<float>(std::begin(TrianglePositions), std::end(TrianglePositions)));
  EXPECT_EQ(normals.Value(), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

// Each vertex is a 12-byte position followed by a 12-byte normal, so three vertices fill 72 bytes
// with a stride of 24.
FString WriteInterleaved(const FTempDir& dir) {
  std::vector<uint8> bytes;
  for (int v = 0; v < 3; ++v) {
    for (int c = 0; c < 3; ++c) AppendFloat(bytes, TrianglePositions[v * 3 + c]);
    for (float n : {0.0f, 0.0f, 1.0f}) AppendFloat(bytes, n);
  }
  WriteBytes(dir.File("interleaved.bin"), bytes);
  // The last normal starts at 12 + 2 * 24 = 60 and ends at 72, exactly the end of the view. A
  // bounds check that counted a full stride for the last element would reach 84 and refuse this
  // valid document.
  WriteText(dir.File("model.gltf"), R"({
    "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 2}, "indices": 1}]}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5121, "count": 3, "type": "SCALAR"},
      {"bufferView": 0, "byteOffset": 12, "componentType": 5126, "count": 3, "type": "VEC3"}
    ],
    "bufferViews": [{"buffer": 0, "byteLength": 72, "byteStride": 24}, {"buffer": 1, "byteLength": 3}],
    "buffers": [{"uri": "interleaved.bin", "byteLength": 72},
                {"uri": "data:application/octet-stream;base64,AAEC", "byteLength": 3}]
  })");
  return dir.File("model.gltf");
}

class GltfMalformedTest : public ::testing::TestWithParam<FMalformedCase> {};

TEST_P(GltfMalformedTest, LoadsOrFailsCleanly) {
  const FMalformedCase& c = GetParam();
  FTempDir dir;
  // The folder in dir must outlive this call, because the external buffer is read from it during
  // loading.
  TGltfResult<FDocument> result = LoadAndReadAll(c.Write(dir));
  if (c.bLoads) {
    ASSERT_TRUE(result) << result.Error();
    if (c.Check) c.Check(result.Value());
  } else {
    ASSERT_FALSE(result);
    EXPECT_NE(result.Error().find(c.Reason), FString::npos) << result.Error();
    // Reasons are promised to be one line, so a line break is a failure even when the expected
    // text is present.
    EXPECT_EQ(result.Error().find('\n'), FString::npos) << result.Error();
  }
}

// Most rows make one small edit to a valid triangle, so that only the fault named by the label can
// cause the failure. The Valid row proves that the unedited document loads. Keep the expected
// reason specific, or a case may pass because of an unrelated error.
const FMalformedCase MalformedCases[] = {
    {"Valid", [](const FTempDir& d) { return WriteGltf(d, Triangle()); }, true},
    {"InvalidJson", [](const FTempDir& d) { return WriteGltf(d, Triangle().substr(0, 50)); }, false, "Invalid JSON"},
    {"DeeplyNested", [](const FTempDir& d) { return WriteGltf(d, FString(200000, '[')); }, false, "Invalid JSON"},
    {"NotAnObject", [](const FTempDir& d) { return WriteGltf(d, "[1, 2]"); }, false, "not a JSON object"},
    {"NoAsset", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("asset")", R"("assets")")); }, false,
     "\"asset\""},
    {"WrongValueType", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("count": 3,)", R"("count": "3",)")); },
     false, "\"count\""},
    {"FractionalIndex", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("mesh": 0)", R"("mesh": 0.5)")); },
     false, "\"mesh\""},
    {"NodeCycle",
     [](const FTempDir& d) {
       // The replacement closes node 0 early and opens a second node that takes over the remaining
       // members, so 0 and 1 are each other's child. WalkScene skips repeated nodes without an
       // error, so the "cycle" reason has to come from loading.
       return WriteGltf(d, Triangle(R"({"name": "Tri", "mesh": 0,)",
                                    R"({"name": "Tri", "mesh": 0, "children": [1]}, {"children": [0],)"));
     },
     false, "cycle"},
    {"SelfChild",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("mesh": 0,)", R"("mesh": 0, "children": [0],)")); }, false,
     "cycle"},
    {"SceneIndexPastEnd", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("scene": 0)", R"("scene": 1)")); },
     false, "scene index"},
    {"SceneNodePastEnd", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("nodes": [0])", R"("nodes": [5])")); },
     false, "node index"},
    {"NegativeNode", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("nodes": [0])", R"("nodes": [-1])")); },
     false, "\"nodes\""},
    {"MeshPastEnd", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("mesh": 0)", R"("mesh": 3)")); }, false,
     "mesh index"},
    {"AccessorPastEnd",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("POSITION": 0)", R"("POSITION": 7)")); }, false,
     "accessor index"},
    {"BufferViewIndexPastEnd",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"({"bufferView": 1,)", R"({"bufferView": 9,)")); }, false,
     "bufferView index"},
    {"MaterialPastEnd",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("material": 0)", R"("material": 2)")); }, false,
     "material index"},
    {"TexturePastEnd",
     [](const FTempDir& d) {
       // The matched key is written back after the new member, which keeps the JSON valid and
       // leaves the dangling texture index as the only fault.
       return WriteGltf(d, Triangle(R"("alphaMode")", R"("normalTexture": {"index": 0}, "alphaMode")"));
     },
     false, "texture index"},
    {"ImagePastEnd",
     [](const FTempDir& d) {
       return WriteGltf(d, Triangle(R"("materials")", R"("textures": [{"source": 0}], "materials")"));
     },
     false, "image index"},
    {"BufferViewPastBuffer",
     [](const FTempDir& d) {
       // The original view ends at 36 + 6 = 42, inside the 44-byte buffer. Moved to 40 it ends at
       // 46, two bytes too far.
       return WriteGltf(d, Triangle(R"("byteOffset": 36, "byteLength": 6)", R"("byteOffset": 40, "byteLength": 6)"));
     },
     false, "exceeds its buffer"},
    {"AccessorPastBufferView",
     [](const FTempDir& d) {
       // Four float VEC3 elements need 48 bytes, more than the whole 44-byte buffer.
       return WriteGltf(d, Triangle(R"("count": 3, "type": "VEC3")", R"("count": 4, "type": "VEC3")"));
     },
     false, "past its buffer view"},
    {"HugeAccessorCount",
     [](const FTempDir& d) {
       // The count is 2^62. Times 12 bytes per element that is 3 * 2^64, which wraps to 0 in 64
       // bits, so a size check by plain multiplication would let it through.
       return WriteGltf(d,
                        Triangle(R"("count": 3, "type": "VEC3")", R"("count": 4611686018427387904, "type": "VEC3")"));
     },
     false, "past its buffer view"},
    {"AccessorOffsetPastView",
     [](const FTempDir& d) {
       // The offset is 2^32, which would turn into 0 if it were cut to 32 bits.
       return WriteGltf(d, Triangle(R"({"bufferView": 0,)", R"({"bufferView": 0, "byteOffset": 4294967296,)"));
     },
     false, "past its buffer view"},
    {"PaddedMatrix",
     [](const FTempDir& d) {
       // A MAT3 column of 2-byte components takes 6 bytes, but glTF starts each column on a 4-byte
       // boundary, so the columns would need padding.
       return WriteGltf(d, Triangle(R"("count": 3, "type": "SCALAR")", R"("count": 1, "type": "MAT3")"));
     },
     false, "padded matrix"},
    {"SparseAccessor",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("min")", R"("sparse": {"count": 1}, "min")")); }, false,
     "sparse"},
    {"SignedIndices",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("componentType": 5123)", R"("componentType": 5122)")); },
     false, "not an unsigned"},
    {"FloatIndices",
     [](const FTempDir& d) {
       // The view is switched along with the type: three floats need 12 bytes and would not fit
       // the 6-byte index view, which would fail for a different reason.
       return WriteGltf(d, Triangle(R"({"bufferView": 1, "componentType": 5123, "count": 3)",
                                    R"({"bufferView": 0, "componentType": 5126, "count": 3)"));
     },
     false, "not an unsigned"},
    {"VectorIndices",
     [](const FTempDir& d) {
       // One VEC3 of 2-byte components still fills the same 6 bytes, so the bounds are fine and
       // only the element type is wrong.
       return WriteGltf(d, Triangle(R"("count": 3, "type": "SCALAR")", R"("count": 1, "type": "VEC3")"));
     },
     false, "SCALAR"},
    {"IndexPastVertices",
     [](const FTempDir& d) {
       // With two vertices left, the highest valid index is 1.
       return WriteGltf(d, Triangle(R"("count": 3, "type": "VEC3")", R"("count": 2, "type": "VEC3")"));
     },
     false, "past the"},
    {"MissingBin",
     [](const FTempDir& d) {
       // Bypasses WriteGltf on purpose, as that would create tri.bin.
       WriteText(d.File("model.gltf"), Triangle());
       return d.File("model.gltf");
     },
     false, "cannot open"},
    {"BinShorterThanByteLength",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("byteLength": 44})", R"("byteLength": 48})")); }, false,
     "fewer bytes"},
    {"BadBase64",
     [](const FTempDir& d) {
       // The payload has four characters, so it passes the length check and fails on '*', which is
       // not in the base64 alphabet.
       return WriteGltf(d, TriangleJson(R"({"uri": "data:application/octet-stream;base64,AA*A", "byteLength": 44})"));
     },
     false, "malformed base64"},
    {"PrefixOnlyDataUri",
     [](const FTempDir& d) {
       return WriteGltf(d, TriangleJson(R"({"uri": "data:application/octet-stream;base64,", "byteLength": 44})"));
     },
     false, "without data"},
    {"ParentFolderUri", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("tri.bin")", R"("../tri.bin")")); },
     false, "leaves"},
    {"EncodedParentFolderUri",
     [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("tri.bin")", R"("%2E%2E/tri.bin")")); }, false, "leaves"},
    {"AbsoluteUri",
     [](const FTempDir& d) {
       // WriteGltf creates the file at this very path, so the refusal comes from the form of the
       // path and not from a missing file.
       const FString json = Triangle(R"("tri.bin")", "\"" + d.File("tri.bin") + "\"");
       return WriteGltf(d, json);
     },
     false, "not a relative"},
    {"InnerDotDotUri", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("tri.bin")", R"("sub/../tri.bin")")); },
     true},
    {"Stride24", WriteInterleaved, true, "", ExpectInterleavedStride24},
    {"NonIndexed", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"(, "indices": 1)", "")); }, true, "",
     ExpectNonIndexedTriangle},
    {"NonIndexedLines", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"(, "indices": 1)", R"(, "mode": 1)")); },
     false, "not made of triangles"},
    {"NoScene", [](const FTempDir& d) { return WriteGltf(d, Triangle(R"("scene": 0,)", "")); }, true, "",
     [](const FDocument& doc) { EXPECT_EQ(doc.Scene, -1); }},
    {"GlbValid", [](const FTempDir& d) { return WriteGlb(d, TriangleGlb()); }, true},
    {"GlbBadMagic",
     [](const FTempDir& d) {
       std::vector<uint8> glb = TriangleGlb();
       glb[0] = 'X';
       return WriteGlb(d, glb);
     },
     false, "bad magic"},
    {"GlbHugeTotalLength",
     [](const FTempDir& d) {
       std::vector<uint8> glb = TriangleGlb();
       // Offset 8 of the GLB header holds the total length of the file.
       PutU32(glb, 8, 0xFFFFFFFFu);
       return WriteGlb(d, glb);
     },
     false, "Invalid GLB header"},
    {"GlbHugeJsonLength",
     [](const FTempDir& d) {
       std::vector<uint8> glb = TriangleGlb();
       // Offset 12 holds the length of the JSON chunk. Adding the 20 bytes before its data would
       // wrap to 4 in 32 bits, so a careless sum would look small enough.
       PutU32(glb, 12, 0xFFFFFFF0u);
       return WriteGlb(d, glb);
     },
     false, "Invalid GLB header"},
    {"GlbHugeBinLength",
     [](const FTempDir& d) {
       std::vector<uint8> glb = TriangleGlb();
       // The binary chunk follows the 12-byte file header, the 8-byte JSON chunk header and the
       // JSON itself. Two bytes of the JSON length are enough as long as the JSON stays below
       // 65536 bytes.
       const std::size_t binHeader = 20 + (std::size_t(glb[12]) | std::size_t(glb[13]) << 8);
       PutU32(glb, binHeader, 0xFFFFFFF0u);
       return WriteGlb(d, glb);
     },
     false, "Invalid GLB header"},
    {"GlbTruncated",
     [](const FTempDir& d) {
       std::vector<uint8> glb = TriangleGlb();
       // The header still states the full length, which the halved file no longer has.
       glb.resize(glb.size() / 2);
       return WriteGlb(d, glb);
     },
     false, "Invalid GLB header"},
    {"GlbTruncatedHeader",
     [](const FTempDir& d) {
       // Six bytes end inside the version field, well short of the 12-byte header.
       return WriteGlb(d, {'g', 'l', 'T', 'F', 2, 0});
     },
     false, "Invalid GLB header"},
    {"GlbWithoutBinChunk",
     [](const FTempDir& d) {
       // The binary chunk is optional, so a document without buffers loads without one.
       return WriteGlb(d,
                       MakeGlb(R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{}]})", nullptr));
     },
     true},
    {"GlbBufferWithoutBinChunk",
     [](const FTempDir& d) { return WriteGlb(d, MakeGlb(TriangleJson(R"({"byteLength": 44})"), nullptr)); }, false,
     "no GLB binary chunk"},
    {"GlbBinShorterThanBuffer",
     [](const FTempDir& d) {
       // The chunk itself is well formed, but its 8 bytes cannot supply the 44 the buffer
       // declares.
       const std::vector<uint8> bin(8, 0);
       return WriteGlb(d, MakeGlb(TriangleJson(R"({"byteLength": 44})"), &bin));
     },
     false, "longer than the GLB"},
};

INSTANTIATE_TEST_SUITE_P(Documents, GltfMalformedTest, ::testing::ValuesIn(MalformedCases),
                         [](const ::testing::TestParamInfo<FMalformedCase>& param) {
                           // GoogleTest needs parameter names that are unique and made of letters
                           // and digits, so labels must not contain spaces or punctuation.
                           return FString(param.param.Label);
                         });

}  // namespace
}  // namespace kelvo::gltf
