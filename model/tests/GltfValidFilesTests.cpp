// Valid glTF files of every layout the format allows, each generated here and
// imported end to end; checked for triangles and model-space positions.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/image/Material.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/gltf/GltfImporter.h"
#include "model/tests/GltfSubjectTest.h"

namespace {

using namespace kelvo::test::gltf;
using kelvo::gltf::test::AppendFloat;
using kelvo::gltf::test::AppendU16;

// One buffer built from pieces, each 4-byte aligned, and the views over them.
struct FBufferBuilder {
  // Its size is a multiple of 4 between calls to View, so each piece starts aligned.
  std::vector<uint8> Bytes;
  // The views' JSON objects joined by commas; Members adds the brackets.
  FString Views;

  // Appends the bytes as a new view; returns its index.
  int32 View(const std::vector<uint8>& Piece, uint32 Stride = 0) {
    // Read before the append; the padding behind the previous piece has already aligned it.
    const std::size_t Offset = Bytes.size();
    Bytes.insert(Bytes.end(), Piece.begin(), Piece.end());
    while (Bytes.size() % 4) Bytes.push_back(0);
    if (!Views.empty()) Views += ", ";
    // byteLength leaves the padding out: three shorts take 6 bytes, the view says 6, and the next
    // one starts at 8. A stride of 0 means tightly packed and writes no byteStride. The inner
    // Printf's string is a temporary that lives to the end of this statement, so its c_str() may
    // be used only within it.
    Views += kelvo::str::Printf(R"({"buffer": 0, "byteOffset": %zu, "byteLength": %zu%s})", Offset, Piece.size(),
                                Stride ? kelvo::str::Printf(R"(, "byteStride": %u)", Stride).c_str() : "");
    // Views are numbered in the order of the calls. The tests ignore the result and write the
    // numbers into their accessors by hand, so a view put in between shifts the later ones.
    return ViewCount++;
  }
  // Packs the values without gaps; which of them form a vertex is decided by the accessor's type
  // and the view's stride.
  static std::vector<uint8> Floats(std::initializer_list<float> Values) {
    std::vector<uint8> Out;
    for (float V : Values) AppendFloat(Out, V);
    return Out;
  }
  // Keeps the low 16 bits of each int. Whether they are read back as signed or unsigned is up to
  // the accessor's componentType.
  static std::vector<uint8> Shorts(std::initializer_list<int> Values) {
    std::vector<uint8> Out;
    for (int V : Values) AppendU16(Out, uint16(V));
    return Out;
  }
  // "bufferViews" and "buffers" members for a document.
  FString Members() const {
    // Here byteLength does include the padding, because it is the size of the whole buffer.
    return kelvo::str::Printf(
        R"("bufferViews": [%s], "buffers": [{"uri": "data:application/octet-stream;base64,%s", "byteLength": %zu}])",
        Views.c_str(), Base64(Bytes).c_str(), Bytes.size());
  }
  // Also the index the next view will get.
  int32 ViewCount = 0;
};

// Puts its own commas between the parts, so Members must not be empty or end in one. Unlike
// Document it adds no accessors; each test lists those itself.
FString Doc(const FString& Members, const FBufferBuilder& Buffer) {
  return R"({"asset": {"version": "2.0"}, )" + Members + ", " + Buffer.Members() + "}";
}

// A unit quad in glTF's XY plane: four corners.
const std::initializer_list<float> QuadCorners = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};

// The fixture for generated layouts. A test builds a document with FBufferBuilder and Doc, imports
// it and compares corners through ModelSpace and Triangles, so the checks see what vertex data and
// node transforms give together.
class GltfValidFilesTest : public FGltfSubjectTest {
 protected:
  // Meshes holds those of Components that are mesh components, in the same order.
  struct FResult {
    bool bImported = false;
    std::vector<UKelvoProceduralMeshComponent*> Meshes;
    std::vector<USceneComponent*> Components;
  };

  // Collects the components between Import and Finalize, and finalizes after a refusal too. Path
  // is used as given, so a test can lay out several files and folders first and import from them
  // in turn.
  FResult ImportFile(const FString& Path) {
    FResult Out;
    auto* Importer = NewObject<UGLTFImporter>(Subject);
    Importer->FileName = Path;
    Importer->Subject = Subject;
    Out.bImported = Importer->Import();
    Out.Components = Importer->ImportedComponents;
    for (USceneComponent* C : Out.Components)
      if (auto* Mesh = Cast<UKelvoProceduralMeshComponent>(C)) Out.Meshes.push_back(Mesh);
    Importer->Finalize();
    return Out;
  }
  // A loop that keeps the default name uses one file for all its rounds.
  FResult ImportText(const FString& Json, const char* Name = "model.gltf") {
    WriteText(Dir.File(Name), Json);
    return ImportFile(Dir.File(Name));
  }

  // Where a vertex of a section lies below the subject's orientation component.
  FVector ModelSpace(const UKelvoProceduralMeshComponent* Mesh, int32 Section, std::size_t Vertex) const {
    // Goes up to world space through the parent nodes, then back down through the orientation
    // component, which leaves the nodes' part alone. A node moved by (0, 0, 2) in glTF puts a
    // vertex at its origin at (0, 200, 0).
    const FVector World = Mesh->GetComponentTransform().TransformPosition(
        Mesh->GetProcMeshSection(Section)->ProcVertexBuffer[Vertex].Position);
    return Subject->GetOrientComponent()->GetComponentTransform().InverseTransformPosition(World);
  }
  // Each triangle of section 0 as its three model-space corners.
  std::vector<std::array<FVector, 3>> Triangles(const UKelvoProceduralMeshComponent* Mesh) const {
    // Follows the index buffer, so splitting or renumbering vertices makes no difference here, but
    // the order of the corners does.
    std::vector<std::array<FVector, 3>> Out;
    const FProcMeshSection* S = Mesh->GetProcMeshSection(0);
    if (!S) return Out;
    // Stops when fewer than three indices are left, so an incomplete triangle at the end is not
    // read.
    for (std::size_t I = 0; I + 2 < S->ProcIndexBuffer.size(); I += 3) {
      Out.push_back({ModelSpace(Mesh, 0, S->ProcIndexBuffer[I]), ModelSpace(Mesh, 0, S->ProcIndexBuffer[I + 1]),
                     ModelSpace(Mesh, 0, S->ProcIndexBuffer[I + 2])});
    }
    return Out;
  }
};

// The tolerance is in engine units: 1e-3 is a hundred-thousandth of a metre. The message prints
// both vectors, since a bare EXPECT_TRUE would only say that they differ.
void ExpectNear(const FVector& Actual, const FVector& Expected, const char* What) {
  EXPECT_TRUE(Actual.Equals(Expected, 1e-3))
      << What << ": " << Actual.X << ", " << Actual.Y << ", " << Actual.Z << " instead of " << Expected.X << ", "
      << Expected.Y << ", " << Expected.Z;
}

// glTF (x, y, z) in metres is the engine's (100 x, 100 z, 100 y).
FVector GltfToEngine(double X, double Y, double Z) { return FVector(100 * X, 100 * Z, 100 * Y); }

// One way to store a small shape, and the triangles it has to give.
struct FLayoutCase {
  const char* Label;
  // Called inside the test's loop, so a document is built only when its case runs.
  std::function<FString()> Write;  // the document text
  // Compared place by place, so the order of the triangles and of the corners in each is part of
  // the expectation.
  std::vector<std::array<FVector, 3>> Expected;
};

// One mesh with one primitive. Extra goes right behind the attributes' closing brace and so has to
// start with a comma; Attributes is the text between the braces.
FString Primitive(const char* Extra, const char* Attributes = R"("POSITION": 0)") {
  return kelvo::str::Printf(R"("meshes": [{"primitives": [{"attributes": {%s}%s}]}])", Attributes, Extra);
}

const FLayoutCase LayoutCases[] = {
    {"positions interleaved with normals in a 24-byte stride",
     [] {
       FBufferBuilder B;
       // Each vertex takes 24 bytes, 12 of position and 12 of normal, and the normal accessor
       // starts at byte 12. A reader that ignored the stride would take the first normal, (0, 0,
       // 1), for the second position.
       B.View(FBufferBuilder::Floats({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}), 24);
       return Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                       {"bufferView": 0, "byteOffset": 12, "componentType": 5126, "count": 3, "type": "VEC3"}], )" +
                      Primitive("", R"("POSITION": 0, "NORMAL": 1)"),
                  B);
     },
     {{GltfToEngine(0, 0, 0), GltfToEngine(1, 0, 0), GltfToEngine(0, 1, 0)}}},
    {"no default scene: scene 0 is built",
     [] {
       FBufferBuilder B;
       B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
       return Doc(R"("scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}], )" +
                      Primitive(""),
                  B);
     },
     {{GltfToEngine(0, 0, 0), GltfToEngine(1, 0, 0), GltfToEngine(0, 1, 0)}}},
    {"no scenes at all: the root nodes are built",
     [] {
       // Node 1 is a child and therefore no root: it must be built once, below node 0, whose
       // translation puts the triangle at z = 2.
       FBufferBuilder B;
       B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
       return Doc(R"("nodes": [{"children": [1], "translation": [0, 0, 2]}, {"mesh": 0}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}], )" +
                      Primitive(""),
                  B);
     },
     {{GltfToEngine(0, 0, 2), GltfToEngine(1, 0, 2), GltfToEngine(0, 1, 2)}}},
    {"a triangle strip",
     [] {
       FBufferBuilder B;
       // Four vertices of a strip give two triangles, (0, 1, 2) and (2, 1, 3). The second one
       // swaps its first two corners; taken as (1, 2, 3) it would face the other way.
       B.View(FBufferBuilder::Floats(QuadCorners));
       return Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"}], )" +
                      Primitive(R"(, "mode": 5)"),
                  B);
     },
     {{GltfToEngine(0, 0, 0), GltfToEngine(1, 0, 0), GltfToEngine(0, 1, 0)},
      {GltfToEngine(0, 1, 0), GltfToEngine(1, 0, 0), GltfToEngine(1, 1, 0)}}},
    {"an indexed triangle fan",
     [] {
       FBufferBuilder B;
       B.View(FBufferBuilder::Floats(QuadCorners));
       // The fan turns around its first index, which is written last in each triangle: 0, 1, 3, 2
       // gives (1, 3, 0) and (3, 2, 0). The list runs around the quad's edge, because 0, 1, 2, 3
       // would cross it.
       B.View(FBufferBuilder::Shorts({0, 1, 3, 2}));
       return Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                       {"bufferView": 1, "componentType": 5123, "count": 4, "type": "SCALAR"}], )" +
                      Primitive(R"(, "mode": 6, "indices": 1)"),
                  B);
     },
     {{GltfToEngine(1, 0, 0), GltfToEngine(1, 1, 0), GltfToEngine(0, 0, 0)},
      {GltfToEngine(1, 1, 0), GltfToEngine(0, 1, 0), GltfToEngine(0, 0, 0)}}},
    {"sparse positions over a buffer view",
     [] {
       FBufferBuilder B;
       // The second position, (9, 9, 9), is only there to be replaced. If the sparse part were
       // ignored, the 9s would show up in the result.
       B.View(FBufferBuilder::Floats({0, 0, 0, 9, 9, 9, 0, 1, 0}));
       // The sparse index: entry 1 of the accessor takes the single value from the next view.
       B.View(FBufferBuilder::Shorts({1}));
       B.View(FBufferBuilder::Floats({1, 0, 0}));
       return Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                        "sparse": {"count": 1, "indices": {"bufferView": 1, "componentType": 5123},
                                   "values": {"bufferView": 2}}}], )" +
                      Primitive(""),
                  B);
     },
     {{GltfToEngine(0, 0, 0), GltfToEngine(1, 0, 0), GltfToEngine(0, 1, 0)}}},
    {"sparse positions without a buffer view start from zeros",
     [] {
       FBufferBuilder B;
       // Entries 1 and 2 are replaced; entry 0 is stored nowhere and must come out as zero.
       B.View(FBufferBuilder::Shorts({1, 2}));
       B.View(FBufferBuilder::Floats({1, 0, 0, 0, 1, 0}));
       return Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
         "accessors": [{"componentType": 5126, "count": 3, "type": "VEC3",
                        "sparse": {"count": 2, "indices": {"bufferView": 0, "componentType": 5123},
                                   "values": {"bufferView": 1}}}], )" +
                      Primitive(""),
                  B);
     },
     {{GltfToEngine(0, 0, 0), GltfToEngine(1, 0, 0), GltfToEngine(0, 1, 0)}}},
    {"quantized positions with the node's dequantizing scale",
     [] {
       FBufferBuilder B;
       // Three positions of three shorts each, 6 bytes apart; the tenth short only fills the
       // buffer up. The accessor is not normalized, so 100 stays 100 and the node's scale of 0.01
       // makes it 1 metre.
       B.View(FBufferBuilder::Shorts({0, 0, 0, 100, 0, 0, 0, 100, 0, 0}));
       return Doc(R"("extensionsUsed": ["KHR_mesh_quantization"], "extensionsRequired": ["KHR_mesh_quantization"],
         "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0, "scale": [0.01, 0.01, 0.01]}],
         "accessors": [{"bufferView": 0, "componentType": 5122, "count": 3, "type": "VEC3"}], )" +
                      Primitive(""),
                  B);
     },
     {{GltfToEngine(0, 0, 0), GltfToEngine(1, 0, 0), GltfToEngine(0, 1, 0)}}},
};

TEST_F(GltfValidFilesTest, EveryLayoutGivesTheSameTriangles) {
  for (const FLayoutCase& Case : LayoutCases) {
    SCOPED_TRACE(Case.Label);
    const FResult Result = ImportText(Case.Write());
    ASSERT_TRUE(Result.bImported);
    ASSERT_EQ(Result.Meshes.size(), 1u);
    const auto Actual = Triangles(Result.Meshes[0]);
    // Guards the indexing below. As an ASSERT it also ends the test, so the cases after a failing
    // one are not run.
    ASSERT_EQ(Actual.size(), Case.Expected.size());
    for (std::size_t T = 0; T < Actual.size(); ++T)
      for (int K = 0; K < 3; ++K) ExpectNear(Actual[T][std::size_t(K)], Case.Expected[T][std::size_t(K)], "corner");
  }
}

TEST_F(GltfValidFilesTest, NormalizedIntegerAttributesAreScaled) {
  FBufferBuilder B;
  // Positions as normalized unsigned bytes, padded to a 4-byte stride.
  B.View({0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}, 4);
  // Normals as normalized signed bytes (0, 0, 127), colours as normalized unsigned shorts.
  B.View({0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 127, 0}, 4);
  // RGBA for each vertex: red, green and blue, all with full alpha.
  B.View(FBufferBuilder::Shorts({65535, 0, 0, 65535, 0, 65535, 0, 65535, 0, 0, 65535, 65535}));
  // Divided by 65535 these are the UVs (0, 0), (1, 0) and (0, 1).
  B.View(FBufferBuilder::Shorts({0, 0, 65535, 0, 0, 65535}));
  // A normalized integer is divided by the largest value of its type, so 255 as unsigned byte, 127
  // as signed byte and 65535 as unsigned short all become 1.
  const FResult Result =
      ImportText(Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "accessors": [{"bufferView": 0, "componentType": 5121, "normalized": true, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5120, "normalized": true, "count": 3, "type": "VEC3"},
                  {"bufferView": 2, "componentType": 5123, "normalized": true, "count": 3, "type": "VEC4"},
                  {"bufferView": 3, "componentType": 5123, "normalized": true, "count": 3, "type": "VEC2"}], )" +
                         Primitive("", R"("POSITION": 0, "NORMAL": 1, "COLOR_0": 2, "TEXCOORD_0": 3)"),
                     B));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Meshes.size(), 1u);
  const auto Actual = Triangles(Result.Meshes[0]);
  ASSERT_EQ(Actual.size(), 1u);
  // 255 becomes 1 metre and so 100 units; without the division it would land at 25500.
  ExpectNear(Actual[0][1], GltfToEngine(1, 0, 0), "position");
  ExpectNear(Actual[0][2], GltfToEngine(0, 1, 0), "position");
  const FProcMeshVertex& V = Result.Meshes[0]->GetProcMeshSection(0)->ProcVertexBuffer[0];
  // The normal was stored along glTF +Z, which is the engine's +Y.
  ExpectNear(V.Normal, FVector(0, 1, 0), "normal");
  EXPECT_EQ(V.Color, FLinearColor(1, 0, 0, 1));
  // V stays 0 and does not become 1, so the import does not flip it.
  EXPECT_EQ(Result.Meshes[0]->GetProcMeshSection(0)->ProcVertexBuffer[1].UV0, FVector2D(1, 0));
}

TEST_F(GltfValidFilesTest, WithoutNormalsEachTriangleIsFlat) {
  // A tetrahedron corner: two faces sharing an edge, indexed, no normals.
  FBufferBuilder B;
  // The origin and one point on each axis, so each face lies in a coordinate plane and its normal
  // is an axis.
  B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // Corners 0 and 1 belong to both faces. The cross products of the edges give the normals: X with
  // Y is +Z for the first face, Z with X is +Y for the second.
  B.View(FBufferBuilder::Shorts({0, 1, 2, 0, 3, 1}));
  const FResult Result = ImportText(Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}], )" +
                                            Primitive(R"(, "indices": 1)"),
                                        B));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Meshes.size(), 1u);
  const FProcMeshSection* S = Result.Meshes[0]->GetProcMeshSection(0);
  ASSERT_EQ(S->ProcIndexBuffer.size(), 6u);
  // Four stored vertices become six, three for each face: a vertex holds one normal, so a shared
  // corner could not serve two flat faces.
  ASSERT_EQ(S->ProcVertexBuffer.size(), 6u) << "shared corners are split so each face keeps its own normal";
  // Face (0, 1, 2) faces glTF +Z, face (0, 3, 1) faces glTF +Y; engine space swaps Y and Z.
  for (std::size_t I = 0; I < 3; ++I)
    ExpectNear(S->ProcVertexBuffer[S->ProcIndexBuffer[I]].Normal, FVector(0, 1, 0), "face 1");
  for (std::size_t I = 3; I < 6; ++I)
    ExpectNear(S->ProcVertexBuffer[S->ProcIndexBuffer[I]].Normal, FVector(0, 0, 1), "face 2");
  const auto Actual = Triangles(Result.Meshes[0]);
  ASSERT_EQ(Actual.size(), 2u);
  // Corner 1 of the second face is stored vertex 3, the point on glTF's Z axis.
  ExpectNear(Actual[1][1], GltfToEngine(0, 0, 1), "second face keeps its corners");
}

TEST_F(GltfValidFilesTest, TexturesUseTheUVSetTheyNameAndNormalMapsGetTangents) {
  FBufferBuilder B;
  B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  B.View(FBufferBuilder::Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  // TEXCOORD_0 is filled with 9s, so that using it in place of TEXCOORD_1 shows at once.
  B.View(FBufferBuilder::Floats({9, 9, 9, 9, 9, 9}));
  B.View(FBufferBuilder::Floats({0, 0, 1, 0, 0, 1}));
  const FString Png = Base64(TinyPng());
  const FResult Result = ImportText(
      Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "images": [{"uri": "data:image/png;base64,)" +
              Png + R"("}], "textures": [{"source": 0}],
    "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0, "texCoord": 1}},
                   "normalTexture": {"index": 0, "texCoord": 1}}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC2"},
                  {"bufferView": 3, "componentType": 5126, "count": 3, "type": "VEC2"}], )" +
              Primitive(R"(, "material": 0)", R"("POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "TEXCOORD_1": 3)"),
          B));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Meshes.size(), 1u);
  // Both textures name texCoord 1, so the importer puts that set into UV0 and moves TEXCOORD_0 to
  // UV1. Read straight from the attribute numbers, the two checks below would look swapped.
  const FProcMeshSection* S = Result.Meshes[0]->GetProcMeshSection(0);
  // Still three: with normals in the file no corner has to be split.
  ASSERT_EQ(S->ProcVertexBuffer.size(), 3u);
  EXPECT_EQ(S->ProcVertexBuffer[1].UV0, FVector2D(1, 0)) << "the set the textures name is the one drawn";
  EXPECT_EQ(S->ProcVertexBuffer[1].UV1, FVector2D(9, 9)) << "TEXCOORD_0 takes its place";
  // U grows along glTF +X (engine +X), V along glTF +Y (engine +Z): the tangent is +X.
  for (const FProcMeshVertex& V : S->ProcVertexBuffer) ExpectNear(V.Tangent.TangentX, FVector(1, 0, 0), "tangent");
}

TEST_F(GltfValidFilesTest, RequiredExtensionsWeLackRefuseTheFileByName) {
  FBufferBuilder B;
  B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  // Both imports share this model, so only the extension lists decide the outcome.
  const FString Members = R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}], )" +
                          Primitive("");
  {
    // Opened before the import, which is when the message is logged, and closed with the block, so
    // the second import is not captured.
    FScopedLogCapture Log;
    const FResult Result = ImportText(Doc(R"("extensionsUsed": ["KHR_draco_mesh_compression"],
      "extensionsRequired": ["KHR_draco_mesh_compression"], )" +
                                              Members,
                                          B));
    EXPECT_FALSE(Result.bImported);
    // The file is refused as a whole: no component is handed back, not even an empty one.
    EXPECT_TRUE(Result.Components.empty());
    EXPECT_TRUE(Log.Contains("KHR_draco_mesh_compression"));
  }
  // Here the same extension is listed as used but not as required, and the primitive's data is
  // plain, so the model can be read without it.
  const FResult Used =
      ImportText(Doc(R"("extensionsUsed": ["KHR_draco_mesh_compression", "EXT_unknown"], )" + Members, B), "used.gltf");
  EXPECT_TRUE(Used.bImported) << "extensions that are only used do not stop the import";
  EXPECT_EQ(Used.Meshes.size(), 1u);
}

TEST_F(GltfValidFilesTest, AnIndexPastTheVerticesRefusesOnlyItsPrimitive) {
  FBufferBuilder B;
  B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  // Three vertices allow the indices 0 to 2, so 3 is one too far.
  B.View(FBufferBuilder::Shorts({0, 1, 3}));
  // Has to exist before the import in order to catch its message.
  FScopedLogCapture Log;
  // The second primitive uses the same positions without indices and has to come through whole.
  const FResult Result = ImportText(Doc(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}, {"attributes": {"POSITION": 0}}]}])",
                                        B));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Meshes.size(), 1u);
  // The refused primitive keeps its place as section 0, so the good one stays at the number of its
  // own index.
  ASSERT_EQ(Result.Meshes[0]->GetNumSections(), 2);
  EXPECT_TRUE(Result.Meshes[0]->GetProcMeshSection(0)->ProcIndexBuffer.empty()) << "no triangle is invented";
  EXPECT_EQ(Result.Meshes[0]->GetProcMeshSection(1)->ProcIndexBuffer.size(), 3u);
  // Matches the importer's wording, so a change to that message has to be made here too.
  EXPECT_TRUE(Log.Contains("index 3 is past its 3 vertices"));
}

TEST_F(GltfValidFilesTest, ManyNodesSharingOneMeshGetDistinctNames) {
  // Trying the suffixes from 1 upwards anew for each node would take about 12.5 million attempts
  // at this count, so a slow search for free names shows up in the test's run time.
  constexpr int Nodes = 5000;
  FString NodeList, SceneList;
  for (int I = 0; I < Nodes; ++I) {
    // The FString turns this into a string concatenation; two plain literals could not be added.
    NodeList += (I ? ", " : "") + FString(R"({"mesh": 0})");
    SceneList += (I ? ", " : "") + std::to_string(I);
  }
  FBufferBuilder B;
  B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  const FResult Result = ImportText(Doc(
      R"("scene": 0, "scenes": [{"nodes": [)" + SceneList + R"(]}], "nodes": [)" + NodeList +
          R"(], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}], )" + Primitive(""),
      B));
  ASSERT_TRUE(Result.bImported);
  // The default import limits have to let 5000 nodes through, and 15000 vertices, since each
  // node's copy of the mesh counts.
  ASSERT_EQ(Result.Meshes.size(), std::size_t(Nodes));
  std::set<FString> Names;
  for (const UKelvoProceduralMeshComponent* Mesh : Result.Meshes) Names.insert(Mesh->GetName());
  // A set drops repeats, so the sizes agree only if no two names are the same.
  EXPECT_EQ(Names.size(), std::size_t(Nodes));
  // The first component is plain Mesh and the second Mesh_1, so the 5000th ends in 4999.
  EXPECT_EQ(Result.Meshes.back()->GetName(), "Mesh_4999");
}

// Meshes are read ahead all at once: each node must still get its own mesh's
// sections, and every node of a shared mesh the same ones.
TEST_F(GltfValidFilesTest, ManyMeshesAndASharedOneEachGiveTheirOwnSections) {
  constexpr int Meshes = 40;
  FBufferBuilder B;
  FString Accessors, MeshList, NodeList, SceneList;
  for (int M = 0; M < Meshes; ++M) {
    const float X = float(M);
    // Mesh M is shifted by M metres along X, so the position of a triangle tells which mesh it
    // came from.
    B.View(FBufferBuilder::Floats({X, 0, 0, X + 1, 0, 0, X, 1, 0}));
    Accessors += kelvo::str::Printf(R"(%s{"bufferView": %d, "componentType": 5126, "count": 3, "type": "VEC3"})",
                                    M ? ", " : "", M);
    // Mesh 0 has two primitives: the second one the same triangle turned over.
    MeshList += kelvo::str::Printf(R"(%s{"primitives": [{"attributes": {"POSITION": %d}}%s]})", M ? ", " : "", M,
                                   M == 0 ? R"(, {"attributes": {"POSITION": 0}, "mode": 6})" : "");
  }
  // Nodes 0, 1 and 2 share mesh 0; node 3 + K shows mesh K + 1.
  for (int N = 0; N < Meshes + 2; ++N) {
    // 40 meshes make 42 nodes: nodes 0 to 2 show mesh 0, node 3 shows mesh 1 and node 41 shows
    // mesh 39.
    NodeList += kelvo::str::Printf(R"(%s{"mesh": %d})", N ? ", " : "", N < 3 ? 0 : N - 2);
    SceneList += (N ? ", " : "") + std::to_string(N);
  }
  const FResult Result =
      ImportText(Doc(R"("scene": 0, "scenes": [{"nodes": [)" + SceneList + R"(]}], "nodes": [)" + NodeList +
                         R"(], "accessors": [)" + Accessors + R"(], "meshes": [)" + MeshList + "]",
                     B));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Meshes.size(), std::size_t(Meshes + 2));
  for (std::size_t N = 0; N < Result.Meshes.size(); ++N) {
    SCOPED_TRACE(N);
    const UKelvoProceduralMeshComponent* Mesh = Result.Meshes[N];
    // The shift equals the mesh index, worked out with the same rule as in the node list.
    const double X = N < 3 ? 0 : double(N - 2);
    ASSERT_EQ(Mesh->GetNumSections(), N < 3 ? 2 : 1);
    for (int32 Section = 0; Section < Mesh->GetNumSections(); ++Section) {
      const FProcMeshSection* S = Mesh->GetProcMeshSection(Section);
      ASSERT_EQ(S->ProcIndexBuffer.size(), 3u);
      // Corners may come in another order (a fan starts at its second vertex).
      std::multiset<std::tuple<long, long, long>> Corners, Expected;
      // Rounding to whole units lets the corners be compared exactly. The expected ones are
      // multiples of 100, so rounding cannot make two of them equal.
      auto Key = [](const FVector& V) { return std::tuple(std::lround(V.X), std::lround(V.Y), std::lround(V.Z)); };
      for (const uint32 Index : S->ProcIndexBuffer) Corners.insert(Key(ModelSpace(Mesh, Section, Index)));
      for (const FVector& V : {GltfToEngine(X, 0, 0), GltfToEngine(X + 1, 0, 0), GltfToEngine(X, 1, 0)})
        Expected.insert(Key(V));
      // Compared as multisets: the order is free, but one corner used twice does not pass for two
      // different ones.
      EXPECT_EQ(Corners, Expected);
    }
  }
}

TEST_F(GltfValidFilesTest, ADeepNodeChainImportsAndMoves) {
  // Import and transform updates have to cope with this nesting, however they walk the nodes.
  constexpr int Depth = 3000;
  FString NodeList;
  for (int I = 0; I < Depth; ++I)
    NodeList +=
        (I ? ", " : "") + kelvo::str::Printf(R"({"translation": [0, 0.01, 0]%s})",
                                             I + 1 < Depth ? kelvo::str::Printf(R"(, "children": [%d])", I + 1).c_str()
                                                           : R"(, "mesh": 0)");
  FBufferBuilder B;
  B.View(FBufferBuilder::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  const FResult Result = ImportText(Doc(
      R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + NodeList +
          R"(], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}], )" + Primitive(""),
      B));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Meshes.size(), 1u);
  // 3000 steps of 0.01 m make 30 m, so the vertex has to end up at (0, 0, 3000), still within 1e-3
  // after all the additions.
  ExpectNear(ModelSpace(Result.Meshes[0], 0, 0), GltfToEngine(0, 0.01 * Depth, 0), "the leaf sums every translation");
}

TEST_F(GltfValidFilesTest, SymlinksDoNotLeadOutOfTheModelsFolder) {
  // A second temp folder, so the link targets do not lie anywhere below Dir.
  kelvo::gltf::test::FTempDir Outside;
  // Both outside files hold good data, so a refusal comes from where they lie and not from what is
  // in them.
  WriteBytes(Outside.File("secret.bin"), TriangleBytes());
  WriteBytes(Outside.File("secret.png"), TinyPng());
  // create_symlink makes no parent folders, so this one has to exist first.
  std::filesystem::create_directories(Dir.File("model"));
  std::filesystem::create_symlink(Outside.File("secret.bin"), Dir.File("model/tri.bin"));
  // Links a whole folder. In outside/secret.bin the last part of the path is an ordinary file, so
  // looking for a link in that part alone would not notice it.
  std::filesystem::create_symlink(Outside.Folder(), Dir.File("model/outside"));
  WriteBytes(Dir.File("model/inside.bin"), TriangleBytes());
  // A relative target is resolved from the link's own folder, so this one leads to
  // model/inside.bin.
  std::filesystem::create_symlink("inside.bin", Dir.File("model/alias.bin"));

  // Only the two URIs vary. Document adds the accessors and views, which fit the bytes written to
  // each of the .bin files.
  const auto Model = [](const char* BufferUri, const char* ImageUri) {
    return Document(kelvo::str::Printf(R"(
      "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
      "images": [{"uri": "%s"}], "textures": [{"source": 0}],
      "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}])",
                                       ImageUri),
                    kelvo::str::Printf(R"({"uri": "%s", "byteLength": 44})", BufferUri));
  };
  // none.png is never written. A missing image does not stop an import, so the refusal has to come
  // from the buffer.
  WriteText(Dir.File("model/buffer.gltf"), Model("tri.bin", "none.png"));
  EXPECT_FALSE(ImportFile(Dir.File("model/buffer.gltf")).bImported) << "a buffer linked from outside is not read";

  WriteText(Dir.File("model/dir.gltf"), Model("outside/secret.bin", "none.png"));
  EXPECT_FALSE(ImportFile(Dir.File("model/dir.gltf")).bImported) << "nor one through a linked folder";

  // The buffer link stays inside and the image link leads out, so one import shows both outcomes.
  WriteText(Dir.File("model/image.gltf"), Model("alias.bin", "outside/secret.png"));
  const FResult Image = ImportFile(Dir.File("model/image.gltf"));
  ASSERT_TRUE(Image.bImported) << "a link that stays inside the folder is followed";
  ASSERT_EQ(Image.Meshes.size(), 1u);
  const auto* Material = Cast<UMaterialInstanceDynamic>(Image.Meshes[0]->GetMaterial(0));
  ASSERT_NE(Material, nullptr);
  // The material itself is still made; only its texture override is absent.
  EXPECT_EQ(Material->GetOverrides().Textures.Find(FName("BaseColorMap")), nullptr)
      << "an image linked from outside gives no texture";
  // All three imports ran on this subject, and none of them may have recorded a path that names an
  // outside file.
  for (const FString& File : Subject->ExtraModelLoadFiles) EXPECT_EQ(File.find("secret"), FString::npos) << File;
}

}  // namespace
