// The glTF importer's document-level pieces: node transforms, primitive data,
// material row ids and the model file lists.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gltf/tests/TestModel.h"
#include "model/gltf/GltfMaterial.h"
#include "model/gltf/GltfModelFiles.h"
#include "model/gltf/GltfPrimitive.h"
#include "model/gltf/GltfTransform.h"

namespace {

using namespace kelvo::gltf;
using namespace kelvo::gltf::test;
using kelvo::gltfimport::FSectionData;
using kelvo::gltfimport::ReadTrianglePrimitive;

// For values that went through a matrix and may be off by rounding. Results that are only swapped
// and scaled are compared exactly instead.
void ExpectVector(const FVector& Actual, const FVector& Expected) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-4);
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-4);
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-4);
}

TEST(GltfNodeTransformTest, TranslationRotationAndScaleSwapYAndZ) {
  FNode Moved;
  // Three different numbers show both steps of the conversion: each is multiplied by 100, and Y
  // and Z change places, so (1, 2, 3) becomes (100, 300, 200).
  Moved.Translation = {1, 2, 3};
  const FTransform T = kelvo::gltfimport::ConvertNodeTransform(Moved);
  EXPECT_EQ(T.GetTranslation(), FVector(100, 300, 200));
  EXPECT_TRUE(T.GetRotation().Equals(FQuat::Identity()));
  EXPECT_EQ(T.GetScale3D(), FVector(1, 1, 1));

  FNode Turned;  // 90 degrees about glTF's Y (up)
  // The order is x, y, z, w. Exchanging two axes mirrors space and reverses the sense of a turn,
  // so the 0.7071068 moves from y to Z and W comes out negative. The scale is swapped as well, but
  // not multiplied by 100.
  Turned.Rotation = {0, 0.7071068, 0, 0.7071068};
  Turned.Scale = {1, 2, 3};
  const FTransform R = kelvo::gltfimport::ConvertNodeTransform(Turned);
  const FQuat Q = R.GetRotation();
  EXPECT_DOUBLE_EQ(Q.X, 0);
  EXPECT_DOUBLE_EQ(Q.Y, 0);
  // The close compare also shows that the quaternion is passed on without being normalised again,
  // which would change 0.7071068 in its eighth decimal.
  EXPECT_DOUBLE_EQ(Q.Z, 0.7071068);
  EXPECT_DOUBLE_EQ(Q.W, -0.7071068);
  EXPECT_EQ(R.GetScale3D(), FVector(1, 3, 2));
  EXPECT_EQ(R.GetTranslation(), FVector(0, 0, 0));
}

TEST(GltfNodeTransformTest, MatrixGivesRotationAndScaleWhileTranslationWins) {
  // Column-major: 90 degrees about glTF Y, uniform scale 2, translation (5, 6, 7).
  FNode Node;
  Node.bHasMatrix = true;
  // The first column is (0, 0, -2): its length 2 is the scale and its direction the turned X axis.
  // The last column, (5, 6, 7), comes out as (500, 700, 600).
  Node.Matrix = {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 5, 6, 7, 1};
  const FTransform FromMatrix = kelvo::gltfimport::ConvertNodeTransform(Node);
  ExpectVector(FromMatrix.GetTranslation(), FVector(500, 700, 600));
  ExpectVector(FromMatrix.GetScale3D(), FVector(2, 2, 2));
  // The same turn as a "rotation" of 90 degrees about Y gives.
  EXPECT_TRUE(FromMatrix.GetRotation().Equals(FQuat(0, 0, 0.7071068, -0.7071068), 1e-5));

  // bHasMatrix stays set, so the node now has two translations. The separate one replaces the
  // matrix's instead of adding to it: a sum would give (600, 1000, 800). Rotation and scale still
  // come from the matrix.
  Node.Translation = {1, 2, 3};
  const FTransform Both = kelvo::gltfimport::ConvertNodeTransform(Node);
  EXPECT_EQ(Both.GetTranslation(), FVector(100, 300, 200));
  ExpectVector(Both.GetScale3D(), FVector(2, 2, 2));
  EXPECT_TRUE(Both.GetRotation().Equals(FromMatrix.GetRotation()));
}

// A document with one buffer holding Bytes and the given views and accessors.
struct FDocumentBuilder {
  FDocument Document;
  // The one buffer has to exist before Bytes or View is called, since both use Buffers[0].
  FDocumentBuilder() { Document.Buffers.emplace_back(); }
  std::vector<uint8>& Bytes() { return Document.Buffers[0].Data; }

  // Appends the raw bytes of Values to the buffer and returns the index of a new view over them.
  // Stride is only recorded; a caller that passes one has to lay out Values to match. Zero is for
  // tightly packed elements.
  template <class T>
  int32 View(const std::vector<T>& Values, uint32 Stride = 0) {
    FBufferView View;
    View.Buffer = 0;
    View.ByteOffset = Bytes().size();
    // Taken before the padding below, so the view ends with its data. Three uint16 indices make a
    // view of 6 bytes although the buffer grows by 8, and the next view starts on a multiple of 4
    // as float data needs.
    View.ByteLength = Values.size() * sizeof(T);
    View.ByteStride = Stride;
    Bytes().resize(Bytes().size() + View.ByteLength);
    std::memcpy(Bytes().data() + View.ByteOffset, Values.data(), View.ByteLength);
    while (Bytes().size() % 4) Bytes().push_back(0);
    Document.Buffers[0].ByteLength = Bytes().size();
    Document.BufferViews.push_back(View);
    return int32(Document.BufferViews.size() - 1);
  }
  // Checks nothing against the view, so that a test can also describe an accessor that does not
  // fit.
  int32 Accessor(int32 View, EComponentType ComponentType, uint64 Count, EAccessorType Type, uint64 Offset = 0) {
    FAccessor Accessor;
    Accessor.BufferView = View;
    Accessor.ComponentType = ComponentType;
    Accessor.Count = Count;
    Accessor.Type = Type;
    Accessor.ByteOffset = Offset;
    Document.Accessors.push_back(Accessor);
    return int32(Document.Accessors.size() - 1);
  }
  // Count is in vertices: nine floats make a count of 3.
  int32 Positions(const std::vector<float>& Values) {
    return Accessor(View(Values), EComponentType::Float, Values.size() / 3, EAccessorType::Vec3);
  }
};

const std::vector<float> Triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(GltfPrimitiveTest, IndexedTriangleWithoutNormalsMakesThreeConvertedVertices) {
  FDocumentBuilder B;
  FPrimitive P;
  // The middle vertex has three different coordinates, so it alone shows the swap and the scaling:
  // (1, 2, 3) becomes (100, 300, 200).
  P.Attributes["POSITION"] = B.Positions({0, 0, 0, 1, 2, 3, 0, 1, 0});
  P.Indices = B.Accessor(B.View(std::vector<uint16>{0, 1, 2}), EComponentType::UnsignedShort, 3, EAccessorType::Scalar);
  const std::optional<FSectionData> Section = ReadTrianglePrimitive(B.Document, P);
  ASSERT_TRUE(Section);
  const FProcMeshVertexBuffer& V = Section->Vertices;
  ASSERT_EQ(V.Positions.size(), 3u);
  EXPECT_EQ(V.Positions[1], FVector3f(100, 300, 200));
  EXPECT_EQ(Section->Indices, (std::vector<uint32>{0, 1, 2}));
  ASSERT_EQ(V.Normals.size(), 3u) << "without normals the face normal is used";
  EXPECT_EQ(V.Normals[0], V.Normals[2]);
  // An attribute the primitive lacks leaves its array empty; it is not filled with defaults.
  EXPECT_TRUE(V.UVs[0].empty());
  EXPECT_TRUE(V.Colors.empty());
  EXPECT_TRUE(V.Tangents.empty());
}

TEST(GltfPrimitiveTest, NonIndexedTrianglesUseTheirVerticesInOrder) {
  FDocumentBuilder B;
  FPrimitive P;
  // No indices are set, so the reader has to number the six vertices itself, three to a triangle.
  P.Attributes["POSITION"] = B.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 1, 2, 0});
  const std::optional<FSectionData> Section = ReadTrianglePrimitive(B.Document, P);
  ASSERT_TRUE(Section);
  EXPECT_EQ(Section->Indices, (std::vector<uint32>{0, 1, 2, 3, 4, 5}));
}

TEST(GltfPrimitiveTest, IndexComponentTypesAreReadPackedAndKeptInsideTheVertices) {
  const struct {
    const char* Label;
    EComponentType Type;
    // Left empty for the float case, whose bytes the loop below appends.
    std::vector<uint8> Bytes;
    // Empty means that the primitive has to be refused. As a signed byte, 0xFF is -1, and it is
    // refused with the same message as 200, which is past the three vertices.
    std::vector<uint32> Expected;
  } Cases[] = {
      {"signed bytes", EComponentType::Byte, {2, 1, 0}, {2, 1, 0}},
      {"a negative index refuses the primitive", EComponentType::Byte, {2, 1, 0xFF}, {}},
      {"an index past the end refuses the primitive", EComponentType::UnsignedByte, {0, 1, 200}, {}},
      {"32-bit", EComponentType::UnsignedInt, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 0}},
      {"floats truncate", EComponentType::Float, {}, {1, 2, 0}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    FDocumentBuilder B;
    FPrimitive P;
    P.Attributes["POSITION"] = B.Positions(Triangle);
    // With normals the vertices keep their order, so the indices show as read.
    P.Attributes["NORMAL"] = B.Positions(Triangle);
    std::vector<uint8> Bytes = Case.Bytes;
    if (Case.Type == EComponentType::Float) {
      // The values lose their fraction: 1.9, 2.2 and 0.5 are read as 1, 2 and 0, where rounding
      // would turn 1.9 into 2.
      for (float V : {1.9f, 2.2f, 0.5f}) AppendFloat(Bytes, V);
    }
    // Three indices fill 3 bytes for the byte types and 12 for the 4-byte types, so a reader that
    // took the wrong element size would go wrong here.
    P.Indices = B.Accessor(B.View(Bytes), Case.Type, 3, EAccessorType::Scalar);
    FString Warning;
    const std::optional<FSectionData> Section = ReadTrianglePrimitive(B.Document, P, {}, &Warning);
    if (Case.Expected.empty()) {
      EXPECT_FALSE(Section);
      EXPECT_NE(Warning.find("is past its 3 vertices"), FString::npos) << Warning;
      continue;
    }
    ASSERT_TRUE(Section);
    EXPECT_EQ(Section->Indices, Case.Expected);
  }
}

// A primitive this large is read in parallel jobs: its attributes beside
// each other, its indices in chunks, its tangents over ranges of vertices,
// and its conversion to engine space in slices. Two flat grids whose UVs run
// opposite ways give every vertex a tangent known beforehand.
TEST(GltfPrimitiveTest, ALargePrimitiveReadInPartsGivesWhatEachVertexShouldHave) {
  // Each grid has 182 x 182 = 33124 vertices, which makes 66248 in all, and 181 x 181 quads of two
  // triangles, which makes 393132 indices for both.
  constexpr uint32 Side = 182;  // two grids of 182 x 182: more vertices than a part
  std::vector<float> Positions, Normals, UVs;
  std::vector<uint32> Indices;
  for (uint32 Grid = 0; Grid < 2; ++Grid) {
    const uint32 Base = Grid * Side * Side;
    for (uint32 Y = 0; Y < Side; ++Y)
      for (uint32 X = 0; X < Side; ++X) {
        Positions.insert(Positions.end(), {float(X), float(Y), float(Grid)});
        Normals.insert(Normals.end(), {0, 0, 1});
        // U grows with X in the first grid and falls in the second, while V grows with Y in both.
        // That mirrors the second grid's texture and flips both the tangent's direction and its
        // sign W.
        UVs.insert(UVs.end(), {(Grid ? -1.0f : 1.0f) * float(X) / Side, float(Y) / Side});
      }
    for (uint32 Y = 0; Y + 1 < Side; ++Y)
      for (uint32 X = 0; X + 1 < Side; ++X) {
        // The corners of one quad: for A = 0 they are 0, 1, 182 and 183, giving the triangles (0,
        // 1, 182) and (1, 183, 182). Both wind the same way, so the whole grid faces one side. The
        // loops stop one short because the last row and column start no quad.
        const uint32 A = Base + Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
        Indices.insert(Indices.end(), {A, B, C, B, D, C});
      }
  }
  const uint64 Count = Positions.size() / 3;
  FDocumentBuilder B;
  FPrimitive P;
  P.Attributes["POSITION"] = B.Positions(Positions);
  P.Attributes["NORMAL"] = B.Accessor(B.View(Normals), EComponentType::Float, Count, EAccessorType::Vec3);
  P.Attributes["TEXCOORD_0"] = B.Accessor(B.View(UVs), EComponentType::Float, Count, EAccessorType::Vec2);
  P.Indices = B.Accessor(B.View(Indices), EComponentType::UnsignedInt, Indices.size(), EAccessorType::Scalar);
  kelvo::gltfimport::FPrimitiveOptions Options;
  // The primitive has no TANGENT attribute, so the tangents checked below are computed from this
  // UV set.
  Options.TangentUVSet = 0;
  const std::optional<FSectionData> Section = ReadTrianglePrimitive(B.Document, P, Options);
  ASSERT_TRUE(Section);
  EXPECT_TRUE(Section->Indices == Indices);
  const FProcMeshVertexBuffer& V = Section->Vertices;
  ASSERT_EQ(V.Positions.size(), Count);
  ASSERT_EQ(V.Tangents.size(), Count);
  std::size_t Wrong = 0;
  for (uint64 K = 0; K < Count; ++K) {
    // The second grid's vertices follow the first's, so they start at 33124.
    const bool bMirrored = K >= uint64(Side) * Side;
    const FVector3f Want(100.0f * Positions[3 * K], 100.0f * Positions[3 * K + 2], 100.0f * Positions[3 * K + 1]);
    const FVector4f WantTangent = bMirrored ? FVector4f(-1, 0, 0, -1) : FVector4f(1, 0, 0, 1);
    const FVector4f& T = V.Tangents[K];
    // The normal (0, 0, 1) becomes (0, 1, 0), swapped but not scaled. The tangent's direction is
    // computed and gets a tolerance; W is a sign and has to match exactly.
    const bool bRight = V.Positions[K] == Want && V.Normals[K] == FVector3f(0, 1, 0) &&
                        std::fabs(T.X - WantTangent.X) < 1e-4f && std::fabs(T.Y) < 1e-4f && std::fabs(T.Z) < 1e-4f &&
                        T.W == WantTangent.W;
    // Wrong is raised only for a vertex that is wrong, so one failure is reported instead of up to
    // 66248, and the total is checked after the loop.
    if (!bRight && Wrong++ == 0) ADD_FAILURE() << "vertex " << K << " is the first that is wrong";
  }
  EXPECT_EQ(Wrong, 0u);

  // Two bad indices in different chunks: the refusal names the first.
  std::vector<uint32> Bad = Indices;
  // The later bad index is written first and has the larger value, 66255 against 66251 at position
  // 10. The message has to name 66251, whichever chunk is finished first.
  Bad[Bad.size() - 2] = uint32(Count + 7);
  Bad[10] = uint32(Count + 3);
  P.Indices = B.Accessor(B.View(Bad), EComponentType::UnsignedInt, Bad.size(), EAccessorType::Scalar);
  FString Warning;
  EXPECT_FALSE(ReadTrianglePrimitive(B.Document, P, Options, &Warning));
  EXPECT_EQ(Warning, "index " + std::to_string(Count + 3) + " is past its " + std::to_string(Count) + " vertices");
}

TEST(GltfPrimitiveTest, OptionalAttributesAreConvertedWhenTheyFit) {
  FDocumentBuilder B;
  FPrimitive P;
  P.Attributes["POSITION"] = B.Positions(Triangle);
  // Directions have Y and Z exchanged without the factor 100: (0, 1, 0) becomes (0, 0, 1) and the
  // reverse, while (1, 0, 0) stays.
  P.Attributes["NORMAL"] =
      B.Accessor(B.View(std::vector<float>{0, 1, 0, 0, 0, 1, 1, 0, 0}), EComponentType::Float, 3, EAccessorType::Vec3);
  // UVs in a view of stride 16: the first two floats of each element.
  P.Attributes["TEXCOORD_0"] = B.Accessor(B.View(std::vector<float>{0.25f, 0.5f, 9, 9, 1, 0, 9, 9, 0, 1, 9, 9}, 16),
                                          EComponentType::Float, 3, EAccessorType::Vec2);
  // The first three numbers are swapped like a normal and the fourth is kept, so (0, 1, 0, 1)
  // becomes (0, 0, 1, 1).
  P.Attributes["TANGENT"] = B.Accessor(B.View(std::vector<float>{1, 0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 1}),
                                       EComponentType::Float, 3, EAccessorType::Vec4);
  // 0.5 times 255 is 127.5 and is stored as 128, 0.2 gives 51, and 2.0 is held at 1. With three
  // components there is no alpha, so it becomes 1.
  P.Attributes["COLOR_0"] = B.Accessor(B.View(std::vector<float>{1, 0, 0, 0.5f, 0.2f, 2.0f, 0, 0, 0}),
                                       EComponentType::Float, 3, EAccessorType::Vec3);
  // A second set whose sevens would show up in UVs[0] if the two sets were mixed up.
  P.Attributes["TEXCOORD_1"] =
      B.Accessor(B.View(std::vector<float>{7, 7, 7, 7, 7, 7}), EComponentType::Float, 3, EAccessorType::Vec2);
  const std::optional<FSectionData> Section = ReadTrianglePrimitive(B.Document, P);
  ASSERT_TRUE(Section);
  const FProcMeshVertexBuffer& V = Section->Vertices;
  EXPECT_EQ(V.Normals, (std::vector<FVector3f>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(V.UVs[0], (std::vector<FVector2f>{{0.25, 0.5}, {1, 0}, {0, 1}}));
  ASSERT_EQ(V.Tangents.size(), 3u);
  EXPECT_EQ(V.Tangents[0], FVector4f(1, 0, 0, -1)) << "w -1 flips the bitangent";
  EXPECT_EQ(V.Tangents[1], FVector4f(0, 0, 1, 1));
  // Colours keep their 8-bit quantisation.
  EXPECT_EQ(V.Colors,
            (std::vector<FLinearColor>{FLinearColor(1, 0, 0, 1), FLinearColor(128 / 255.0f, 51 / 255.0f, 1, 1),
                                       FLinearColor(0, 0, 0, 1)}));
}

TEST(GltfPrimitiveTest, AttributesThatDoNotQualify) {
  const struct {
    const char* Label;
    // Runs once POSITION has been added, so Accessors[0] is the position accessor and a case can
    // spoil it in place. A count of 4, for example, needs 48 bytes of a view that has 36.
    std::function<void(FDocumentBuilder&, FPrimitive&)> Change;
    bool bMakesSection;
    std::function<void(const FSectionData&)> Check;
  } Cases[] = {
      {"lines are not read", [](FDocumentBuilder&, FPrimitive& P) { P.Mode = EPrimitiveMode::Lines; }, false, {}},
      {"no POSITION", [](FDocumentBuilder&, FPrimitive& P) { P.Attributes.clear(); }, false, {}},
      {"POSITION of another type",
       [](FDocumentBuilder& B, FPrimitive&) { B.Document.Accessors[0].Type = EAccessorType::Vec4; },
       false,
       {}},
      {"POSITION past its view",
       [](FDocumentBuilder& B, FPrimitive&) { B.Document.Accessors[0].Count = 4; },
       false,
       {}},
      {"POSITION index out of range",
       [](FDocumentBuilder&, FPrimitive& P) { P.Attributes["POSITION"] = 99; },
       false,
       {}},
      {"indices accessor out of range", [](FDocumentBuilder&, FPrimitive& P) { P.Indices = 99; }, false, {}},
      {"positions of stride 24 are read element by element",
       [](FDocumentBuilder& B, FPrimitive& P) {
         std::vector<float> Wide(18, 5.0f);
         // A stride of 24 bytes is six floats, so the ones land at floats 0, 7 and 14 and the
         // elements are (1, 5, 5), (5, 1, 5) and (5, 5, 1). A packed read would find (5, 5, 5) as
         // the second.
         for (int I = 0; I < 3; ++I) Wide[std::size_t(I) * 6 + std::size_t(I)] = 1.0f;
         P.Attributes["POSITION"] = B.Accessor(B.View(Wide, 24), EComponentType::Float, 3, EAccessorType::Vec3);
       },
       true,
       [](const FSectionData& S) {
         EXPECT_EQ(S.Vertices.Positions, (std::vector<FVector3f>{{100, 500, 500}, {500, 500, 100}, {500, 100, 500}}));
         EXPECT_EQ(S.Indices.size(), 3u);
       }},
      {"normals of another count give way to the face normal",
       [](FDocumentBuilder& B, FPrimitive& P) {
         // This normal would be converted to (0, 0, 1), while the triangle's own face gives (0, 1,
         // 0), so the result tells which one was used.
         P.Attributes["NORMAL"] =
             B.Accessor(B.View(std::vector<float>{0, 1, 0}), EComponentType::Float, 1, EAccessorType::Vec3);
       },
       true,
       [](const FSectionData& S) { EXPECT_EQ(S.Vertices.Normals, std::vector<FVector3f>(3, FVector3f(0, 1, 0))); }},
      {"colours of 8-bit components are left out",
       [](FDocumentBuilder& B, FPrimitive& P) {
         // Twelve bytes are three whole colours, so the accessor fits its view and the component
         // type is the only ground for leaving it out.
         P.Attributes["COLOR_0"] =
             B.Accessor(B.View(std::vector<uint8>(12, 255)), EComponentType::UnsignedByte, 3, EAccessorType::Vec4);
       },
       true, [](const FSectionData& S) { EXPECT_TRUE(S.Vertices.Colors.empty()); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    FDocumentBuilder B;
    FPrimitive P;
    P.Attributes["POSITION"] = B.Positions(Triangle);
    Case.Change(B, P);
    const std::optional<FSectionData> Section = ReadTrianglePrimitive(B.Document, P);
    ASSERT_EQ(Section.has_value(), Case.bMakesSection);
    // The refused cases have an empty Check, and calling an empty std::function throws.
    if (Section && Case.Check) Case.Check(*Section);
  }
}

TEST(GltfMaterialRowTest, RowIdNamesModeSidednessAndWorkflow) {
  const struct {
    EAlphaMode Mode;
    bool bDoubleSided;
    // The specular-glossiness name is found in any letter case and at any place in the list, and
    // an unrelated extension adds nothing to the id. The suffixes keep a fixed order: the mode,
    // then _TwoSided, then _SpecGloss.
    std::vector<FString> Extensions;
    const char* Expected;
  } Cases[] = {
      {EAlphaMode::Opaque, false, {}, "glTF:Opaque"},
      {EAlphaMode::Mask, true, {}, "glTF:Mask_TwoSided"},
      {EAlphaMode::Blend, false, {"khr_materials_pbrspecularglossiness"}, "glTF:Blend_SpecGloss"},
      {EAlphaMode::Opaque,
       true,
       {"CLO_materials_reflection_intensity", "KHR_materials_pbrSpecularGlossiness"},
       "glTF:Opaque_TwoSided_SpecGloss"},
  };
  for (const auto& Case : Cases) {
    FMaterial Material;
    Material.AlphaMode = Case.Mode;
    Material.bDoubleSided = Case.bDoubleSided;
    Material.ExtensionNames = Case.Extensions;
    EXPECT_EQ(kelvo::gltfimport::MaterialRowId(Material), Case.Expected);
  }
}

TEST(GltfModelFilesTest, TextModelListsBuffersAndImagesOnceInsideItsFolder) {
  FTempDir Dir;
  WriteText(Dir.File("model.gltf"), R"({
    "asset": {"version": "2.0"},
    "buffers": [{"uri": "a.bin", "byteLength": 4}, {"uri": "A.BIN", "byteLength": 4},
                {"uri": "../outside.bin", "byteLength": 4}, {"uri": "/etc/passwd", "byteLength": 4},
                {"uri": "sub/b.bin", "byteLength": 4}],
    "images": [{"uri": "tex/wood.png"}, {"uri": "data:image/png;base64,iVBORw0KGgo="}, {"uri": "Tex/Wood.PNG"}]
  })");
  const TGltfResult<kelvo::gltfimport::FModelFileLists> Lists =
      kelvo::gltfimport::GatherModelFileLists(Dir.File("model.gltf"));
  ASSERT_TRUE(Lists) << Lists.Error();
  // "A.BIN" counts as a repeat of "a.bin", and the first spelling is kept. The path that climbs
  // out of the folder and the absolute one are dropped, while a subfolder is allowed.
  EXPECT_EQ(Lists.Value().ModelFiles, (std::vector<FString>{"a.bin", "sub/b.bin"}));
  // An embedded image stays in the list as its whole data URI; the second spelling of the wood
  // texture is dropped.
  EXPECT_EQ(Lists.Value().TextureFiles, (std::vector<FString>{"tex/wood.png", "data:image/png;base64,iVBORw0KGgo="}));
}

TEST(GltfModelFilesTest, GlbStructureIsReadWithoutItsBinaryChunk) {
  FTempDir Dir;
  // The first buffer has no uri because its 8 bytes are the binary chunk, so it adds no file to
  // the list. The upper-case extension below has to be recognised as binary too.
  const FString Json =
      R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 8}, {"uri": "extra.bin", "byteLength": 4}],
                           "images": [{"uri": "t.png"}]})";
  const std::vector<uint8> Bin(8, 0);
  WriteBytes(Dir.File("m.GLB"), MakeGlb(Json, &Bin));
  const auto Lists = kelvo::gltfimport::GatherModelFileLists(Dir.File("m.GLB"));
  ASSERT_TRUE(Lists) << Lists.Error();
  EXPECT_EQ(Lists.Value().ModelFiles, (std::vector<FString>{"extra.bin"}));
  EXPECT_EQ(Lists.Value().TextureFiles, (std::vector<FString>{"t.png"}));
}

TEST(GltfModelFilesTest, UnreadableStructuresAreFailures) {
  const FString Valid = R"({"asset": {"version": "2.0"}})";
  auto Glb = [](std::string_view Json) { return MakeGlb(Json, nullptr); };
  // Drops the end of the file but leaves the lengths in its header as they were. Cut at 30, a file
  // keeps the 12-byte header, the 8-byte chunk header and 10 bytes of JSON.
  auto Cut = [](std::vector<uint8> Bytes, std::size_t Size) {
    Bytes.resize(Size);
    return Bytes;
  };
  // Overwrites four bytes in little-endian order, as GLB stores its numbers. In a GLB, offset 0 is
  // the magic, 8 the total length, 12 the first chunk's length and 16 that chunk's type.
  auto WithU32 = [](std::vector<uint8> Bytes, std::size_t Offset, uint32 Value) {
    for (int I = 0; I < 4; ++I) Bytes[Offset + std::size_t(I)] = uint8(Value >> (8 * I));
    return Bytes;
  };
  const struct {
    const char* Label;
    const char* FileName;
    std::vector<uint8> Bytes;
  } Cases[] = {
      {"GLB with invalid JSON", "m.glb", Glb("{not json")},
      {"GLB with a bad magic", "m.glb", WithU32(Glb(Valid), 0, 0x12345678)},
      {"GLB whose JSON chunk claims 4 GiB", "m.glb", WithU32(WithU32(Glb(Valid), 12, 0xFFFFFFF0u), 8, 0xFFFFFFFFu)},
      {"GLB cut inside its JSON chunk", "m.glb", Cut(Glb(Valid), 30)},
      {"GLB shorter than its header", "m.glb", {0x67, 0x6C, 0x54, 0x46}},
      {"GLB whose first chunk is not JSON", "m.glb", WithU32(Glb(Valid), 16, 0x004E4942)},
      {"text file with invalid JSON", "m.gltf", {'{', '"', 'a'}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    // A new folder for each case, so that no file of an earlier one is left under the same name.
    FTempDir Dir;
    WriteBytes(Dir.File(Case.FileName), Case.Bytes);
    const auto Lists = kelvo::gltfimport::GatherModelFileLists(Dir.File(Case.FileName));
    EXPECT_FALSE(Lists);
    EXPECT_FALSE(Lists.Error().empty());
  }
  FTempDir Dir;
  // A file that does not exist is reported through the result like a malformed one.
  EXPECT_FALSE(kelvo::gltfimport::GatherModelFileLists(Dir.File("missing.glb")));
}

}  // namespace
