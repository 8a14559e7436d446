// The Assimp importer through a headless engine with the glTF parent materials:
// models written here (OBJ with its library and textures, glTF read by assimp)
// and one model converted by assimp's own tool into FBX, PLY, STL and OBJ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/platform/PlatformProcess.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/assimp/AssimpImporter.h"
#include "model/gltf/GltfImporter.h"
#include "model/tests/GltfSubjectTest.h"

namespace kelvo::test::gltf {
namespace {

using kelvo::gltf::test::AppendFloat;
using kelvo::gltf::test::AppendU16;

// Two triangles of a quad that is not symmetric, so a wrong axis shows.
std::vector<uint8> QuadBytes() {
  // Twelve floats make four vertices of 12 bytes, then six 16-bit indices follow, so the result is
  // 48 + 12 = 60 bytes. The accessors and buffer views in the glTF texts of this file repeat those
  // figures and must change together with this data.
  std::vector<uint8> Out;
  // Width 1 in X, height 2 in Y and a single corner lifted to 0.5 in Z give each axis its own
  // extent, so swapped or mirrored axes change the set of positions.
  for (float V : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 2.f, 0.f, 0.f, 2.f, 0.5f}) AppendFloat(Out, V);
  for (uint16 I : {0, 1, 2, 0, 2, 3}) AppendU16(Out, I);
  return Out;
}

// One quad mesh on a node turned 90 degrees about Y below a group (assimp's FBX
// exporter drops the transform of a root node with meshes); NodesJson replaces the node list.
FString QuadGltf(std::string_view NodesJson = {}, std::string_view MeshesJson = {}) {
  // Both views are copied into strings because Printf needs terminated text, which a string_view
  // does not promise.
  const FString Nodes = NodesJson.empty() ? FString(R"([{"name": "Group", "children": [1]},
                                          {"name": "Panel", "mesh": 0, "rotation": [0, 0.7071068, 0, 0.7071068]}])")
                                          : FString(NodesJson);
  const FString Meshes =
      MeshesJson.empty()
          ? FString(R"([{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}])")
          : FString(MeshesJson);
  // The placeholders take, in order, the root nodes, the node list, the mesh list and the buffer.
  // A custom node list must hold at least two nodes, since nodes 0 and 1 both become roots of the
  // scene; the built-in list has node 0 alone as its root and reaches the panel through it.
  return str::Printf(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [%s]}],
  "nodes": %s, "meshes": %s,
  "materials": [{"name": "Paint", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1]}}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0.5]},
    {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 12}],
  "buffers": [{"uri": "data:application/octet-stream;base64,%s", "byteLength": 60}]})",
                     NodesJson.empty() ? "0" : "0, 1", Nodes.c_str(), Meshes.c_str(), Base64(QuadBytes()).c_str());
}

// An import reduced to what can be compared between formats: triangle count and world positions do
// not depend on how a format splits meshes, shares vertices or orders its faces.
struct FImported {
  std::vector<UKelvoProceduralMeshComponent*> Meshes;
  std::vector<FString> Names;
  std::size_t Triangles = 0;
  std::vector<FVector> WorldPositions;  // sorted
};

// Plain scene components add only their name; mesh components also add their triangles and
// positions. Positions are taken after the component's transform, so node rotations count as much
// as vertex data.
FImported Collect(const std::vector<USceneComponent*>& Components) {
  FImported Out;
  for (USceneComponent* Component : Components) {
    Out.Names.push_back(Component->GetName());
    auto* Mesh = Cast<UKelvoProceduralMeshComponent>(Component);
    if (!Mesh) continue;
    Out.Meshes.push_back(Mesh);
    for (int32 S = 0; S < Mesh->GetNumSections(); ++S) {
      const FProcMeshSection* Section = Mesh->GetProcMeshSection(S);
      if (!Section) continue;
      Out.Triangles += Section->ProcIndexBuffer.size() / 3;
      // One position is stored per index, not per vertex: the quad gives 6 entries from 4
      // vertices. A format that writes every corner separately therefore gives the same list as
      // one that shares vertices.
      for (uint32 Index : Section->ProcIndexBuffer)
        Out.WorldPositions.push_back(
            Mesh->GetComponentTransform().TransformPosition(Section->ProcVertexBuffer[Index].Position));
    }
  }
  // The order compares whole hundredths, so rounding noise between formats does not shuffle the
  // list: 99.9999 and 100.0001 both become 10000. Comparing integer keys also keeps the ordering
  // consistent, as std::sort requires; a comparison with a tolerance would not.
  auto Less = [](const FVector& A, const FVector& B) {
    auto Key = [](const FVector& V) {
      return std::tuple(std::lround(V.X * 100), std::lround(V.Y * 100), std::lround(V.Z * 100));
    };
    return Key(A) < Key(B);
  };
  std::sort(Out.WorldPositions.begin(), Out.WorldPositions.end(), Less);
  return Out;
}

// Drives the importer directly instead of through ASubjectActor::ImportScene. A test can thus look
// at the importer's own materials and components, and nothing is cleared, measured or fitted to a
// scene around the read.
class AssimpImporterTest : public FGltfSubjectTest {
 protected:
  // Imports into the fixture's subject unless Into names another actor. The returned importer has
  // already been finalized; the result of the read is left in bImported, which a test checks
  // before it looks at anything else.
  UAssimpImporter* Import(const FString& File, float Scale = 1.0f, ASubjectActor* Into = nullptr) {
    Into = Into ? Into : Subject;
    auto* Importer = NewObject<UAssimpImporter>(Into);
    Importer->FileName = File;
    Importer->Subject = Into;
    Importer->Scale = Scale;
    bImported = Importer->Import();
    // Copied before Finalize, because the importer's own list is not kept for the caller beyond
    // that step.
    Components = Importer->ImportedComponents;
    Importer->Finalize();
    return Importer;
  }
  bool bImported = false;
  // What the last import made; the finishing pass hands them to the subject.
  std::vector<USceneComponent*> Components;
};

// assimp reports its extensions as one text of the form "*.obj;*.fbx", so a star, a semicolon or
// an empty entry in the set would mean that it was not split properly. The lookups in either case
// show that a file's extension finds this importer however it is written.
TEST_F(AssimpImporterTest, ExtensionListHoldsEachExtensionOnce) {
  const TSet<FString> Extensions = UAssimpImporter().GetSupportedExtensions();
  for (const char* Extension : {"obj", "FBX", "ply", "stl", "dae", "3ds"})
    EXPECT_TRUE(Extensions.Contains(Extension)) << Extension;
  for (const FString& Extension : Extensions.Array()) {
    EXPECT_EQ(Extension.find('*'), FString::npos);
    EXPECT_EQ(Extension.find(';'), FString::npos);
    EXPECT_FALSE(Extension.empty());
  }
  EXPECT_EQ(UImporter::FindImporterClass("OBJ"), UAssimpImporter::StaticClass());
  EXPECT_EQ(UImporter::FindImporterClass("fbx"), UAssimpImporter::StaticClass());
}

// Follows one OBJ through the whole importer: companion files, meshes, parent materials,
// parameters, textures, and then the separate gathering of its files.
TEST_F(AssimpImporterTest, ObjWithItsLibraryAndTextures) {
  WriteBytes(Dir.File("tex/paint.png"), TinyPng());
  WriteBytes(Dir.File("alpha.png"), TinyPng());
  WriteText(Dir.File("box.mtl"),
            "newmtl Paint\nKd 0.5 0.25 1\nKs 0.1 0.2 0.3\nNs 1024\nmap_Kd tex/paint.png\n"
            "newmtl Glass\nKd 1 1 1\nNs 4096\nmap_d alpha.png\nmap_Kd ../outside.png\n");
  // The library is named twice in different case. Only files that open are recorded, and a repeat
  // is recognised without regard to case, so one entry results whether or not the file system
  // distinguishes the two names.
  WriteText(Dir.File("box.obj"),
            "mtllib box.mtl\nmtllib BOX.MTL\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
            "o Front\nusemtl Paint\nf 1/1 2/2 3/3 4/4\no Back\nusemtl Glass\nf 3/3 2/2 1/1\nl 1 2\n");
  UAssimpImporter* Importer = Import(Dir.File("box.obj"));
  ASSERT_TRUE(bImported);

  // The library travels with the model, listed once; the model itself is not listed.
  EXPECT_EQ(Subject->ExtraModelLoadFiles, (std::vector<FString>{"/box.mtl"}));

  const FImported Got = Collect(Components);
  ASSERT_EQ(Got.Meshes.size(), 2u);
  EXPECT_EQ(Got.Triangles, 3u);  // the quad in two, the triangle; the line makes none

  // At least two, not exactly two, since assimp may add a default material to those of the
  // library. The materials are therefore looked up by name below.
  ASSERT_GE(Importer->Materials.size(), 2u);
  const auto Find = [&](const char* Name) -> UMaterialInstanceDynamic* {
    for (UMaterialInstanceDynamic* M : Importer->Materials)
      if (M && M->GetName() == Name) return M;
    return nullptr;
  };
  UMaterialInstanceDynamic* Paint = Find("Paint");
  UMaterialInstanceDynamic* Glass = Find("Glass");
  ASSERT_TRUE(Paint && Glass);
  // The opacity texture decides the parent: Glass has a map_d and gets the blend material, Paint
  // has none and gets the opaque one.
  EXPECT_EQ(Paint->GetParent()->GetName(), "M_glTF_Opaque");
  EXPECT_EQ(Glass->GetParent()->GetName(), "M_glTF_Blend");
  const FMaterialParameters& P = Paint->GetOverrides();
  EXPECT_EQ(P.Vectors.FindRef("BaseColor"), FLinearColor(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(P.Vectors.FindRef("SpecularColor"), FLinearColor(0.1f, 0.2f, 0.3f, 1.0f));
  // Both roughness values expected in this test fit 1 - Ns / 4096: Paint has 1 - 1024 / 4096 =
  // 0.75 and Glass 1 - 4096 / 4096 = 0.
  EXPECT_FLOAT_EQ(P.Scalars.FindRef("RoughnessFactor"), 0.75f);
  auto* Map = Cast<UTexture2D>(P.Textures.FindRef("BaseColorMap"));
  ASSERT_NE(Map, nullptr);
  EXPECT_TRUE(Map->SRGB);
  EXPECT_EQ(Map->GetSizeX(), 2);
  EXPECT_FLOAT_EQ(Glass->GetOverrides().Scalars.FindRef("RoughnessFactor"), 0.0f);
  EXPECT_NE(Glass->GetOverrides().Textures.FindRef("TransparencyFactorTexture"), nullptr);
  // The texture named above the model's folder is not read from there.
  EXPECT_FALSE(Glass->GetOverrides().Textures.Contains("BaseColorMap"));
  // Materials are numbered from the last.
  ASSERT_NE(Importer->Materials.front(), nullptr);
  EXPECT_FLOAT_EQ(Importer->Materials.front()->GetOverrides().Scalars.FindRef("MaterialIndex"),
                  float(Importer->Materials.size() - 1));

  for (UKelvoProceduralMeshComponent* Mesh : Got.Meshes) {
    auto* Material = Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(0));
    ASSERT_NE(Material, nullptr);
    EXPECT_TRUE(Material == Paint || Material == Glass);
  }

  // The stale entry shows that gathering replaces the list instead of adding to it. A new importer
  // with only a file name is enough here, as no import has to come first.
  std::vector<FString> ModelFiles = {"stale"}, TextureFiles;
  auto* Gatherer = NewObject<UAssimpImporter>(Subject);
  Gatherer->FileName = Dir.File("box.obj");
  Gatherer->GatherModelFiles(ModelFiles, TextureFiles);
  EXPECT_EQ(ModelFiles, (std::vector<FString>{"/box.mtl"}));
  std::sort(TextureFiles.begin(), TextureFiles.end());
  // Textures keep the spelling of the library, without the leading "/" that companions carry.
  // "../outside.png" is missing because it leads out of the model's folder. The list is sorted
  // first, so the test does not depend on the order of the materials.
  EXPECT_EQ(TextureFiles, (std::vector<FString>{"alpha.png", "tex/paint.png"}));
}

// tests/data/TgaBox: a cube whose library names a run-length Targa texture
// (written by ImageMagick, bottom row first): navy top left, a white dot top
// right, orange elsewhere.
TEST_F(AssimpImporterTest, ObjWithATargaTextureGetsItsPixels) {
  // lexically_normal folds the ".." steps in the text alone, without asking the disk, so the
  // importer gets a plain path to the model's folder.
  const FString Model = (std::filesystem::path(KELVO_TEST_DATA_DIR) / "../../assimp/tests/data/TgaBox/box.obj")
                            .lexically_normal()
                            .string();
  UAssimpImporter* Importer = Import(Model);
  ASSERT_TRUE(bImported);
  ASSERT_EQ(Importer->Materials.size(), 2u);  // assimp adds its default material
  UMaterialInstanceDynamic* Checker = nullptr;
  for (UMaterialInstanceDynamic* M : Importer->Materials)
    if (M && M->GetName() == "Checker") Checker = M;
  ASSERT_NE(Checker, nullptr);
  auto* Map = Cast<UTexture2D>(Checker->GetOverrides().Textures.FindRef("BaseColorMap"));
  ASSERT_NE(Map, nullptr);
  ASSERT_EQ(Map->GetSizeX(), 64);
  ASSERT_EQ(Map->GetSizeY(), 64);
  ASSERT_FALSE(Map->PlatformData.Mips.empty());
  // A full chain halves 64 down to 1: 64, 32, 16, 8, 4, 2, 1, which is 7 levels.
  EXPECT_EQ(Map->PlatformData.Mips.size(), 7u);
  const std::vector<uint8>& Bytes = Map->PlatformData.Mips[0].BulkData;
  // Checked as a requirement, because Pixel below indexes the bytes without a range check of its
  // own.
  ASSERT_EQ(Bytes.size(), 64u * 64u * 4u);
  const auto Pixel = [&](int X, int Y) {
    // Rows are stored from the top, four bytes to a pixel: (48, 16) starts at (16 * 64 + 48) * 4 =
    // 4288.
    const std::size_t At = (std::size_t(Y) * 64 + std::size_t(X)) * 4;
    return std::vector<uint8>(Bytes.begin() + std::ptrdiff_t(At), Bytes.begin() + std::ptrdiff_t(At) + 4);
  };
  // Bytes run blue, green, red, alpha, so navy begins with 128 and orange reads 0, 165, 255. Navy
  // near row 0 also shows that the file's bottom-first rows were turned over.
  EXPECT_EQ(Pixel(2, 2), (std::vector<uint8>{128, 0, 0, 255}));        // navy
  EXPECT_EQ(Pixel(48, 16), (std::vector<uint8>{255, 255, 255, 255}));  // white
  EXPECT_EQ(Pixel(2, 61), (std::vector<uint8>{0, 165, 255, 255}));     // orange
}

// The first primitive list gives one mesh and the second gives two, so three components of two
// triangles each are expected.
TEST_F(AssimpImporterTest, NodeNamesAndTransforms) {
  // Two siblings named "Part" (the second with two meshes) under a translated group.
  const FString Gltf = QuadGltf(
      R"([{"name": "Group", "translation": [10, 20, 30], "children": [2, 3]}, {"name": "Empty"},
          {"name": "Part", "mesh": 0}, {"name": "Part", "mesh": 1}])",
      R"([{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]},
          {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1},
                          {"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}])");
  WriteText(Dir.File("parts.gltf"), Gltf);
  Import(Dir.File("parts.gltf"), 100.0f);
  ASSERT_TRUE(bImported);
  const FImported Got = Collect(Components);
  ASSERT_EQ(Got.Meshes.size(), 3u);
  // The second "Part" becomes "Part_0" since node names must differ. Its further mesh builds on
  // that name, and only the beginning is checked because the rest of the suffix is not fixed here.
  EXPECT_EQ(Got.Meshes[0]->GetName(), "Part");
  EXPECT_EQ(Got.Meshes[1]->GetName(), "Part_0");
  EXPECT_EQ(Got.Meshes[2]->GetName().rfind("Part_0_", 0), 0u) << Got.Meshes[2]->GetName();
  EXPECT_EQ(Got.Triangles, 6u);

  USceneComponent* Group = nullptr;
  for (USceneComponent* Component : Components)
    if (Component->GetName() == "Group") Group = Component;
  ASSERT_NE(Group, nullptr);
  // Node translations are not scaled; vertex positions are.
  EXPECT_TRUE(Group->GetRelativeTransform().GetTranslation().Equals(FVector(10, 30, 20)));
  EXPECT_EQ(Got.Meshes[0]->GetAttachParent(), Group);
  const FProcMeshSection* Section = Got.Meshes[0]->GetProcMeshSection(0);
  ASSERT_NE(Section, nullptr);
  // Vertex 2 is (1, 2, 0) in the file: swapped to (1, 0, 2), then multiplied by 100.
  EXPECT_TRUE(Section->ProcVertexBuffer[2].Position.Equals(FVector(100, 0, 200)));
}

// glTF 1.0 (objects keyed by id, the version a number) is not what the glTF
// importer reads; the subject hands the file to assimp, which reads it whole.
TEST_F(AssimpImporterTest, AGltfOneFileIsImportedByAssimp) {
  // The text is formatted twice. This pass fills in the buffer and puts a literal "%s" where the
  // version belongs, so the result is itself a format for the loop below. Any other percent sign
  // in the JSON would break that second pass.
  const FString Gltf1 = str::Printf(R"({"asset": {"version": %s}, "scene": "main",
  "scenes": {"main": {"nodes": ["panel"]}},
  "nodes": {"panel": {"name": "Panel", "meshes": ["quad"]}},
  "meshes": {"quad": {"primitives": [{"attributes": {"POSITION": "positions"}, "indices": "indices",
                                      "material": "paint", "mode": 4}]}},
  "materials": {"paint": {"values": {"diffuse": [0.5, 0.25, 1, 1]}}},
  "accessors": {
    "positions": {"bufferView": "vertices", "byteOffset": 0, "byteStride": 12, "componentType": 5126, "count": 4,
                  "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0.5]},
    "indices": {"bufferView": "elements", "byteOffset": 0, "componentType": 5123, "count": 6, "type": "SCALAR"}},
  "bufferViews": {"vertices": {"buffer": "data", "byteOffset": 0, "byteLength": 48, "target": 34962},
                  "elements": {"buffer": "data", "byteOffset": 48, "byteLength": 12, "target": 34963}},
  "buffers": {"data": {"type": "arraybuffer", "byteLength": 60,
                       "uri": "data:application/octet-stream;base64,%s"}}})",
                                    "%s", Base64(QuadBytes()).c_str());
  for (const char* Version : {"1", "\"1.0\""}) {
    SCOPED_TRACE(Version);
    ASubjectActor* Into = Engine.GetWorld()->SpawnActor<ASubjectActor>();
    ASSERT_NE(Into, nullptr);
    const FString File = Dir.File(FString("truck-") + (Version[0] == '1' ? "number" : "string") + ".gltf");
    WriteText(File, str::Printf(Gltf1.c_str(), Version));
    // Goes through the subject because the handover happens there: when the importer chosen by
    // extension fails, ImportScene asks it for a second class and runs that on the same file.
    Into->ImportScene(File, false);
    EXPECT_TRUE(Into->HasMeshSections());
    std::size_t Triangles = 0;
    // ImportScene does not return its importer, so the meshes are collected from the actor, which
    // is new for each version and holds nothing from the one before.
    for (UKelvoProceduralMeshComponent* Mesh : Into->GetComponents<UKelvoProceduralMeshComponent>())
      for (int32 S = 0; S < Mesh->GetNumSections(); ++S)
        Triangles += Mesh->GetProcMeshSection(S)->ProcIndexBuffer.size() / 3;
    EXPECT_EQ(Triangles, 2u);
  }
}

// One file has damaged content and the other does not exist. Calling the importer directly skips
// the existence check in ImportScene, so the importer itself has to fail and leave no components
// behind.
TEST_F(AssimpImporterTest, UnreadableFileImportsNothing) {
  WriteText(Dir.File("broken.obj"), "this is no model\n\x01\x02");
  WriteText(Dir.File("broken.fbx"), "Kaydara FBX Binary  \x00\x1a\x00 truncated");
  for (const char* Name : {"broken.fbx", "missing.ply"}) {
    Import(Dir.File(Name));
    EXPECT_FALSE(bImported) << Name;
    EXPECT_TRUE(Components.empty()) << Name;
  }
}

// The glTF importer's result is the reference. The quad is converted to each format, read back
// through assimp and compared by triangle count and sorted world positions.
TEST_F(AssimpImporterTest, OtherFormatsMatchTheGltfImport) {
  const FString Assimp = FPlatformProcess::FindProgramOnPath("assimp");
  if (Assimp.empty()) GTEST_SKIP() << "assimp's command-line tool (assimp-utils) is not installed";
  WriteText(Dir.File("quad.gltf"), QuadGltf());

  auto* GltfImporter = NewObject<UGLTFImporter>(Subject);
  GltfImporter->FileName = Dir.File("quad.gltf");
  GltfImporter->Subject = Subject;
  ASSERT_TRUE(GltfImporter->Import());
  const std::vector<USceneComponent*> GltfComponents = GltfImporter->ImportedComponents;
  GltfImporter->Finalize();
  const FImported Expected = Collect(GltfComponents);
  ASSERT_EQ(Expected.Triangles, 2u);

  for (const char* Extension : {"obj", "fbx", "ply", "stl"}) {
    SCOPED_TRACE(Extension);
    const FString Converted = Dir.File(FString("quad.") + Extension);
    // PLY and STL keep no node tree: their exporters need the vertices in world space.
    const bool bFlat = FString(Extension) == "ply" || FString(Extension) == "stl";
    std::vector<FString> Args = {"export", Dir.File("quad.gltf"), Converted};
    if (bFlat) Args.push_back("-ptv");
    // Debian's assimp cannot read back the binary FBX its exporter writes; the ASCII form it can.
    if (FString(Extension) == "fbx") Args.push_back("-ffbxa");
    const FProcessRunResult Run = FPlatformProcess::Run(Assimp, Args);
    ASSERT_TRUE(Run.Succeeded()) << Run.StdOut;
    ASSERT_TRUE(std::filesystem::exists(Converted));
    // Each format gets its own actor, so the components of earlier formats stay apart from the
    // ones compared.
    ASubjectActor* Other = Engine.GetWorld()->SpawnActor<ASubjectActor>();
    ASSERT_NE(Other, nullptr);
    // The factor of 100 brings assimp's positions to the size the glTF importer produces. The
    // quad's nodes only rotate, so the rule that node translations stay unscaled does not affect
    // the comparison.
    Import(Converted, 100.0f, Other);
    ASSERT_TRUE(bImported);
    const FImported Got = Collect(Components);
    // The number of meshes may differ by format; only the triangles and positions have to agree.
    EXPECT_GE(Got.Meshes.size(), 1u);
    EXPECT_EQ(Got.Triangles, Expected.Triangles);
    // Required before the loop, which uses one index for both lists.
    ASSERT_EQ(Got.WorldPositions.size(), Expected.WorldPositions.size());
    for (std::size_t I = 0; I < Got.WorldPositions.size(); ++I)
      EXPECT_TRUE(Got.WorldPositions[I].Equals(Expected.WorldPositions[I], 0.01))
          << I << ": " << Got.WorldPositions[I].X << " " << Got.WorldPositions[I].Y << " " << Got.WorldPositions[I].Z
          << " vs " << Expected.WorldPositions[I].X << " " << Expected.WorldPositions[I].Y << " "
          << Expected.WorldPositions[I].Z;
  }
}

}  // namespace
}  // namespace kelvo::test::gltf
