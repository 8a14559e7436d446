// The glTF importer end to end: files written into a temp folder, imported into
// a subject actor of a headless engine whose hub has the glTF parent materials.

#include <gtest/gtest.h>

#include <functional>

#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"
#include "engine/image/ImageEncoder.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/components/SceneGather.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/gltf/GltfImporter.h"
#include "model/tests/GltfSubjectTest.h"
#include "model/tests/GltfTestFiles.h"

namespace {

using namespace kelvo::test::gltf;
using Strings = std::vector<FString>;

// Runs the importer on small glTF and GLB documents and checks the components, sections, materials
// and textures that come out. A test builds its JSON and binary data, ImportText or WriteBytes
// puts them under Dir, and Import drives one UGLTFImporter through Import and then Finalize. The
// outcome comes back as an FImported, whose components the tests filter by type and follow to
// their materials with MaterialOf and Scalar. Two tests drive the importer directly, one to set
// its budgets before Import and one to call only GatherModelFiles. Subject, Hub, Engine and Dir
// come from the base fixture, so imports within one test share the same subject.
class GltfImporterTest : public FGltfSubjectTest {
 protected:
  // What one import left behind. The component pointers are plain observers, so a result is only
  // read inside the test that made it.
  struct FImported {
    UGLTFImporter* Importer = nullptr;
    bool bImported = false;
    std::vector<USceneComponent*> Components;

    // Keeps the order of Components, so the first mesh returned is the first mesh node the
    // importer reached, and an index into the result can be matched to a node in the JSON.
    template <class T>
    std::vector<T*> Of() const {
      std::vector<T*> Out;
      for (USceneComponent* C : Components)
        if (T* Typed = Cast<T>(C)) Out.push_back(Typed);
      return Out;
    }
    std::vector<FString> Names() const {
      std::vector<FString> Out;
      for (USceneComponent* C : Components) Out.push_back(C->GetName());
      return Out;
    }
  };

  // Makes a fresh importer for each call. A failed import is not asserted here: bImported carries
  // the outcome, so the malformed cases can use the same path as the good ones.
  FImported Import(const FString& Path) {
    FImported Out;
    Out.Importer = NewObject<UGLTFImporter>(Subject);
    Out.Importer->FileName = Path;
    Out.Importer->Subject = Subject;
    Out.bImported = Out.Importer->Import();
    // The list is copied before Finalize, so the result does not depend on what Finalize does with
    // the importer's own list.
    Out.Components = Out.Importer->ImportedComponents;
    // Runs after a failed import too. Tests that look at texture sizes and pixels need it, as they
    // read them only from the result of a finalized import.
    Out.Importer->Finalize();
    return Out;
  }
  // Name may hold a subfolder, as in "model/model.gltf", which makes that subfolder the model's
  // own folder when relative URIs are resolved.
  FImported ImportText(const FString& Json, const char* Name = "model.gltf") {
    WriteText(Dir.File(Name), Json);
    return Import(Dir.File(Name));
  }

  // Slot is the section number, which follows the primitive's place in the mesh and not the glTF
  // material index. Callers check the result for null before handing it to Scalar, which
  // dereferences it.
  static const UMaterialInstanceDynamic* MaterialOf(const UKelvoProceduralMeshComponent* Mesh, int32 Slot) {
    return Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(Slot));
  }
  // Reads only what was set on this instance, not what the parent provides. A parameter that was
  // not set gives -12345, a value no test expects, so it fails the comparison instead of passing
  // as zero.
  static float Scalar(const UMaterialInstanceDynamic* M, const char* Name) {
    const float* Value = M->GetOverrides().Scalars.Find(FName(Name));
    return Value ? *Value : -12345.0f;
  }
};

// The first mesh mixes an indexed primitive, a lines primitive (mode 1) and a primitive without
// indices; the second has one indexed primitive. Both read the same accessor from an external
// buffer file.
TEST_F(GltfImporterTest, MeshNodesBecomeSectionsWithTheirVertices) {
  WriteBytes(Dir.File("tri.bin"), TriangleBytes());
  const FImported Result = ImportText(Document(R"(
    "scene": 0, "scenes": [{"nodes": [0, 1]}],
    "nodes": [{"mesh": 0}, {"mesh": 1}],
    "meshes": [
      {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1},
                      {"attributes": {"POSITION": 0}, "mode": 1},
                      {"attributes": {"POSITION": 0}}]},
      {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])",
                                               R"({"uri": "tri.bin", "byteLength": 44})"));
  ASSERT_TRUE(Result.bImported);
  // Neither node nor mesh has a name, so both components start from "Mesh" and the second gets a
  // suffix to stay unique.
  EXPECT_EQ(Result.Names(), (Strings{"Mesh", "Mesh_1"}));
  const auto Meshes = Result.Of<UKelvoProceduralMeshComponent>();
  ASSERT_EQ(Meshes.size(), 2u);
  ASSERT_EQ(Meshes[1]->GetNumSections(), 1);
  ASSERT_EQ(Meshes[0]->GetNumSections(), 3) << "the lines primitive leaves a gap at section 1";
  EXPECT_EQ(Meshes[0]->GetProcMeshSection(0)->ProcVertexBuffer.size(), 3u);
  EXPECT_EQ(Meshes[0]->GetProcMeshSection(0)->ProcIndexBuffer, (std::vector<uint32>{0, 1, 2}));
  // The skipped primitive still has a section that can be fetched, only without vertices. That
  // keeps section number and primitive number equal, so material slots after the gap do not shift.
  EXPECT_TRUE(Meshes[0]->GetProcMeshSection(1)->ProcVertexBuffer.empty());
  EXPECT_EQ(Meshes[0]->GetProcMeshSection(2)->ProcIndexBuffer, (std::vector<uint32>{0, 1, 2}))
      << "a non-indexed primitive uses its vertices in order";
  EXPECT_EQ(Meshes[1]->GetProcMeshSection(0)->ProcVertexBuffer[1].Position, FVector(100, 0, 0));
  EXPECT_EQ(Meshes[0]->GetAttachParent(), Subject->GetOrientComponent());
  EXPECT_EQ(Meshes[0]->GetOwner(), Subject);
  // The external buffer is recorded on the subject once, although both meshes read from it.
  ASSERT_EQ(Subject->ExtraModelLoadFiles.size(), 1u);
  EXPECT_TRUE(kelvo::str::EndsWithIgnoreCase(Subject->ExtraModelLoadFiles[0], "/tri.bin"));
}

// Six nodes cover the name fallbacks, the parent links and the conversion of translation, rotation
// and matrix. Components are listed parent first and depth first: node 0, its children 1 to 3,
// then node 4 and its child 5, so here a component's index equals its node index.
TEST_F(GltfImporterTest, NodesKeepTheirHierarchyNamesAndConvertedTransforms) {
  const FImported Result = ImportText(Document(R"(
    "scene": 0, "scenes": [{"nodes": [0, 4]}],
    "cameras": [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}],
    "skins": [{"joints": [3]}],
    "nodes": [
      {"translation": [1, 2, 3], "children": [1, 2, 3]},
      {"camera": 0, "rotation": [0, 0.7071068, 0, 0.7071068]},
      {"mesh": 0, "skin": 0, "matrix": [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1], "translation": [1, 2, 3]},
      {"name": "Joint"},
      {"children": [5]},
      {"skin": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])"));
  ASSERT_TRUE(Result.bImported);
  ASSERT_EQ(Result.Components.size(), 6u);
  EXPECT_EQ(Result.Names()[1], "Camera");
  // This node has both a mesh and a skin, and the mesh decides the name. Only node 5, with a skin
  // alone, is called "Skin".
  EXPECT_EQ(Result.Names()[2], "Mesh");
  EXPECT_EQ(Result.Names()[3], "Joint");
  EXPECT_EQ(Result.Names()[5], "Skin");
  EXPECT_EQ(Result.Names()[0], "Transform");
  EXPECT_EQ(Result.Names()[4], "Transform_1") << "a second Transform in the same parent is made unique";
  EXPECT_TRUE(Cast<UCineCameraComponent>(Result.Components[1]));

  USceneComponent* Root = Result.Components[0];
  // Every component is scaled by 100, and y and z change places: glTF (1, 2, 3) becomes (100, 300,
  // 200).
  EXPECT_EQ(Root->GetRelativeLocation(), FVector(100, 300, 200));
  for (int I : {1, 2, 3}) EXPECT_EQ(Result.Components[std::size_t(I)]->GetAttachParent(), Root);
  EXPECT_EQ(Result.Components[5]->GetAttachParent(), Result.Components[4]);
  // Swapping y and z moves the turn from the y axis to the z axis and mirrors the space, which
  // reverses its direction. The glTF quaternion (0, 0.707, 0, 0.707) therefore becomes (0, 0,
  // 0.707, -0.707), a quarter turn the other way. The camera node gets the same conversion as any
  // other node, with no extra turn.
  EXPECT_TRUE(Result.Components[1]->GetRelativeTransform().GetRotation().Equals(FQuat(0, 0, 0.7071068, -0.7071068)));
  // Matrix and translation: scale from the matrix, translation from "translation".
  EXPECT_EQ(Result.Components[2]->GetRelativeLocation(), FVector(100, 300, 200));
  // The factor of 100 applies to positions only. The matrix has 2 on its diagonal and the scale
  // stays 2.
  EXPECT_TRUE(Result.Components[2]->GetRelativeScale3D().Equals(FVector(2, 2, 2), 1e-6));
  for (USceneComponent* C : Result.Components) EXPECT_EQ(C->CreationMethod, EComponentCreationMethod::Instance);
}

// Reaching a budget is not an error: Import still returns true and the model is cut short. The
// importer is driven by hand here because the limits have to be set between its creation and the
// call to Import.
TEST_F(GltfImporterTest, NodesAndInstancedMeshesStopAtTheImportBudget) {
  WriteText(Dir.File("many.gltf"), Document(R"(
    "scene": 0, "scenes": [{"nodes": [0, 1, 2]}],
    "nodes": [{"mesh": 0}, {"mesh": 0}, {"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])"));
  auto* Importer = NewObject<UGLTFImporter>(Subject);
  Importer->FileName = Dir.File("many.gltf");
  Importer->Subject = Subject;
  // The mesh has 3 vertices and each node that uses it counts in full, shared data or not. Two
  // instances make 6, which fits in 7; a third would make 9, so its component is still created but
  // gets no sections.
  Importer->MaxImportVertices = 7;
  ASSERT_TRUE(Importer->Import());
  EXPECT_EQ(Importer->ImportedComponents.size(), 3u);
  // The section counts are collected before Finalize and compared after it, so a mismatch does not
  // keep Finalize from running.
  std::vector<int32> Sections;
  for (USceneComponent* C : Importer->ImportedComponents)
    if (auto* Mesh = Cast<UKelvoProceduralMeshComponent>(C)) Sections.push_back(Mesh->GetNumSections());
  Importer->Finalize();
  EXPECT_EQ(Sections, (std::vector<int32>{1, 1, 0}));

  auto* FewNodes = NewObject<UGLTFImporter>(Subject);
  FewNodes->FileName = Dir.File("many.gltf");
  FewNodes->Subject = Subject;
  // The node budget works differently from the vertex budget: the third node gets no component at
  // all, rather than an empty one.
  FewNodes->MaxImportNodes = 2;
  ASSERT_TRUE(FewNodes->Import());
  EXPECT_EQ(FewNodes->ImportedComponents.size(), 2u);
  FewNodes->Finalize();
}

// Nodes that name one mesh get one component each, all holding one copy of
// its sections; a material slot or a hidden section stays the component's
// own, and the renderer's scene has every instance in its own place.
TEST_F(GltfImporterTest, NodesSharingAMeshShareItsDataNotTheirMaterialsOrVisibility) {
  WriteBytes(Dir.File("tri.bin"), TriangleBytes());
  // The two primitives use the same vertices and the same material, so every instance has two
  // sections with equal geometry. The nodes differ only in their translation.
  const FImported Result = ImportText(Document(R"(
    "scene": 0, "scenes": [{"nodes": [0, 1, 2]}],
    "nodes": [{"mesh": 0}, {"mesh": 0, "translation": [5, 0, 0]}, {"mesh": 0, "translation": [0, 0, 7]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0},
                               {"attributes": {"POSITION": 0}, "material": 0}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}])",
                                               R"({"uri": "tri.bin", "byteLength": 44})"));
  ASSERT_TRUE(Result.bImported);
  const auto Meshes = Result.Of<UKelvoProceduralMeshComponent>();
  ASSERT_EQ(Meshes.size(), 3u);
  for (const UKelvoProceduralMeshComponent* Mesh : Meshes) {
    ASSERT_EQ(Mesh->GetNumSections(), 2);
    // GetProcMeshSection returns a pointer, so this compares addresses. It holds only if the
    // components share one section object; equal copies would fail.
    for (int32 S = 0; S < 2; ++S) EXPECT_EQ(Mesh->GetProcMeshSection(S), Meshes[0]->GetProcMeshSection(S));
  }
  EXPECT_EQ(Meshes[0]->GetProcMeshSection(0)->ProcIndexBuffer, (std::vector<uint32>{0, 1, 2}));
  ASSERT_EQ(Meshes[2]->GetProcMeshSection(1)->ProcVertexBuffer.size(), 3u);
  // The node of this mesh is moved by 7 along glTF z, which is 700 along y here. The vertex shows
  // none of it, because the offset lives in the component's transform; otherwise the data could
  // not be shared.
  EXPECT_EQ(Meshes[2]->GetProcMeshSection(1)->ProcVertexBuffer[1].Position, FVector(100, 0, 0))
      << "shared in the mesh's own space";

  UMaterialInterface* Imported = Meshes[0]->GetMaterial(0);
  ASSERT_NE(Imported, nullptr);
  // Made from the same parent as the imported material, so the two differ as objects, which is all
  // the slot checks below compare.
  auto* Repainted = UMaterialInstanceDynamic::Create(Cast<UMaterialInstanceDynamic>(Imported)->GetParent(), Subject,
                                                     FName("Repainted"));
  Meshes[1]->SetMaterial(0, Repainted);
  // Hides one section of one instance. The visibility flag must not be stored in the shared
  // section, or the other two components would lose it as well.
  Meshes[2]->SetMeshSectionVisible(1, false);
  EXPECT_EQ(Meshes[0]->GetMaterial(0), Imported);
  EXPECT_EQ(Meshes[2]->GetMaterial(0), Imported);
  EXPECT_TRUE(Meshes[0]->IsMeshSectionVisible(1));
  EXPECT_EQ(Meshes[2]->GetProcMeshSection(0), Meshes[0]->GetProcMeshSection(0)) << "still shared";

  FMinimalViewInfo View;
  View.Location = FVector(-1000, 0, 0);
  kelvo::renderer::FRenderScene Scene;
  ASSERT_TRUE(kelvo::renderer::GatherRenderScene(*Engine.GetWorld(), View, Scene));
  // Three components with two sections each make six, less the one hidden on the third component.
  ASSERT_EQ(Scene.Meshes.size(), 5u) << "six sections, one hidden";
  std::vector<FVector> Expected, Got;
  // Vertex 1 of the triangle, carried by each component's own transform, is the mark by which an
  // instance is recognized in the scene.
  for (const UKelvoProceduralMeshComponent* Mesh : Meshes)
    Expected.push_back(Mesh->GetComponentTransform().TransformPosition(FVector(100, 0, 0)));
  // The size check guards the access to Positions[1]. The count of 5 asserted after the loop then
  // shows that no gathered mesh was left out by it.
  for (const kelvo::renderer::FRenderMesh& M : Scene.Meshes)
    if (M.Indices.size() == 3 && M.Positions.size() == 3)
      Got.push_back(FVector(M.Positions[1].X, M.Positions[1].Y, M.Positions[1].Z));
  ASSERT_EQ(Got.size(), 5u);
  // The scene's order is not relied on, so each expected place is searched for among all the
  // meshes. At least one match is asked for rather than exactly one, since an instance with both
  // sections visible puts the same vertex there twice.
  for (const FVector& Want : Expected) {
    const auto Near = [&](const FVector& P) { return (P - Want).Size() < 1e-3; };
    EXPECT_GE(std::count_if(Got.begin(), Got.end(), Near), 1)
        << "an instance at " << Want.X << " " << Want.Y << " " << Want.Z;
  }
  // If the instances stood in one place, a single gathered mesh could satisfy every search above,
  // so the offsets themselves are checked too.
  EXPECT_NE(Expected[0], Expected[1]);
  EXPECT_NE(Expected[0], Expected[2]);
}

// Three materials cover mask with two sides, specular-glossiness, and blend. The parent's name is
// put together from the alpha mode, then the two-sided or specular-glossiness variant, and each
// instance then gets its own overrides.
TEST_F(GltfImporterTest, MaterialsUseTheirParentRowAndSetTheirParameters) {
  const FImported Result = ImportText(Document(R"(
    "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"name": "Body", "mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 1},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 0},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 2}]}],
    "materials": [
      {"name": "Leaf", "alphaMode": "MASK", "doubleSided": true,
       "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1], "metallicFactor": 0, "roughnessFactor": 0.4},
       "emissiveFactor": [1, 0.5, 0]},
      {"extensions": {"KHR_materials_pbrSpecularGlossiness": {"specularFactor": [0.2, 0.3, 0.4], "glossinessFactor": 0.7},
                      "CLO_materials_reflection_intensity": {"reflectionFactor": 0.25}}},
      {"name": "Glass", "alphaMode": "BLEND", "normalTexture": {"index": 0, "scale": 0.5}}],
    "textures": [{"source": 0}],
    "images": [{"uri": "missing.png"}])"));
  ASSERT_TRUE(Result.bImported);
  const auto Meshes = Result.Of<UKelvoProceduralMeshComponent>();
  ASSERT_EQ(Meshes.size(), 1u);
  const UMaterialInstanceDynamic* Leaf = MaterialOf(Meshes[0], 0);
  const UMaterialInstanceDynamic* SpecGloss = MaterialOf(Meshes[0], 1);
  // Slot 3 is glTF material 2: the slot follows the primitive, and the third primitive uses
  // material 0 again.
  const UMaterialInstanceDynamic* Glass = MaterialOf(Meshes[0], 3);
  ASSERT_TRUE(Leaf && SpecGloss && Glass);
  EXPECT_EQ(MaterialOf(Meshes[0], 2), Leaf) << "one instance per glTF material";

  EXPECT_EQ(Leaf->GetParent(), Hub->GetMaterial("glTF:Mask_TwoSided"));
  EXPECT_EQ(SpecGloss->GetParent(), Hub->GetMaterial("glTF:Opaque_SpecGloss"));
  EXPECT_EQ(Glass->GetParent(), Hub->GetMaterial("glTF:Blend"));
  EXPECT_EQ(Leaf->GetName(), "Leaf");
  // An unnamed material falls back to "Material".
  EXPECT_EQ(SpecGloss->GetName(), "Material");

  // The document gives no alphaCutoff, so this is the glTF default of 0.5, written out as an
  // override because the material is a MASK one.
  EXPECT_FLOAT_EQ(Scalar(Leaf, "AlphaCutoff"), 0.5f);
  EXPECT_FLOAT_EQ(Scalar(Leaf, "MetallicFactor"), 0.0f);
  EXPECT_FLOAT_EQ(Scalar(Leaf, "RoughnessFactor"), 0.4f);
  // Set to the glTF default of 1 although this material has no normal texture.
  EXPECT_FLOAT_EQ(Scalar(Leaf, "NormalScale"), 1.0f);
  EXPECT_EQ(*Leaf->GetOverrides().Vectors.Find("BaseColor"), FLinearColor(0.5f, 0.25f, 1, 1));
  // emissiveFactor has three numbers; the fourth component of the color is filled with 1. The same
  // goes for SpecularColor below.
  EXPECT_EQ(*Leaf->GetOverrides().Vectors.Find("EmissiveColor"), FLinearColor(1, 0.5f, 0, 1));

  EXPECT_EQ(SpecGloss->GetOverrides().Scalars.Find("AlphaCutoff"), nullptr) << "only for MASK";
  // The specular-glossiness material gets GlossinessFactor in place of this parameter, so not even
  // a default may be written.
  EXPECT_EQ(SpecGloss->GetOverrides().Scalars.Find("RoughnessFactor"), nullptr);
  EXPECT_EQ(*SpecGloss->GetOverrides().Vectors.Find("SpecularColor"), FLinearColor(0.2f, 0.3f, 0.4f, 1));
  EXPECT_FLOAT_EQ(Scalar(SpecGloss, "GlossinessFactor"), 0.7f);
  EXPECT_FLOAT_EQ(Scalar(SpecGloss, "ReflectionFactor"), 0.25f);

  // The scale is applied even though the texture it belongs to could not be loaded. A missing
  // image costs the material that one map and nothing else, and the import still succeeds.
  EXPECT_FLOAT_EQ(Scalar(Glass, "NormalScale"), 0.5f);
  EXPECT_EQ(Glass->GetOverrides().Textures.Find("NormalMap"), nullptr) << "its image file does not exist";
}

// Four images come from a file beside the model, an unnamed data URI, a named data URI and a path
// that leaves the model's folder. Several textures point at one image with different samplers,
// which shows what belongs to the image and what to the use of it.
TEST_F(GltfImporterTest, TexturesComeFromFilesDataUrisAndBufferViews) {
  const std::vector<uint8> Png = TinyPng();
  ASSERT_FALSE(Png.empty());
  // The model lives in a folder of its own; outside.png lies next to that folder.
  WriteBytes(Dir.File("model/tex/wood.png"), Png);
  // A valid PNG really exists at this path, so when the occlusion map stays empty the reason is
  // the folder rule and not a missing file.
  WriteBytes(Dir.File("outside.png"), Png);
  const FString DataUri = "data:image/png;base64," + Base64(Png);
  // The JSON is a format string with two %s places for the data URI, so a percent sign meant
  // literally would have to be doubled here.
  const FImported Result = ImportText(Document(kelvo::str::Printf(R"(
    "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 1},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 2}]}],
    "materials": [
      {"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicRoughnessTexture": {"index": 3}},
       "normalTexture": {"index": 2},
       "emissiveTexture": {"index": 1, "extensions": {"KHR_texture_transform": {"offset": [0.5, 0], "scale": [2, 2], "rotation": 1.5708}}}},
      {"occlusionTexture": {"index": 4}},
      {"extensions": {"KHR_materials_pbrSpecularGlossiness": {"diffuseTexture": {"index": 1},
                                                              "specularGlossinessTexture": {"index": 2}}}}],
    "samplers": [{"wrapS": 33071, "wrapT": 33648}, {"wrapS": 10497, "wrapT": 10497}, {"wrapS": 9999, "wrapT": 33071}],
    "textures": [{"source": 0, "sampler": 0}, {"source": 1, "sampler": 2}, {"source": 2},
                 {"source": 0, "sampler": 1}, {"source": 3}],
    "images": [{"uri": "tex/wood.png"}, {"uri": "%s"}, {"name": "Named", "uri": "%s"}, {"uri": "../outside.png"}])",
                                                                  DataUri.c_str(), DataUri.c_str())),
                                      "model/model.gltf");
  ASSERT_TRUE(Result.bImported);
  const UMaterialInstanceDynamic* First = MaterialOf(Result.Of<UKelvoProceduralMeshComponent>()[0], 0);
  const UMaterialInstanceDynamic* Second = MaterialOf(Result.Of<UKelvoProceduralMeshComponent>()[0], 1);
  ASSERT_TRUE(First && Second);
  const auto& Textures = First->GetOverrides().Textures;

  auto* Wood = Cast<UTexture2D>(Textures.FindRef("BaseColorMap"));
  ASSERT_NE(Wood, nullptr);
  EXPECT_EQ(Wood->GetSizeX(), 2) << "decoded once the import has finished";
  // The base color is the first use of this image, and that use decides the flag.
  EXPECT_TRUE(Wood->SRGB);
  EXPECT_EQ(Textures.FindRef("MetallicRoughnessMap"), Wood) << "one texture per image";
  // The image's texture keeps the wrap modes of the last texture set up with it.
  EXPECT_EQ(Wood->AddressX, TextureAddress::TA_Wrap);
  EXPECT_EQ(Wood->AddressY, TextureAddress::TA_Wrap);

  auto* Emissive = Cast<UTexture2D>(Textures.FindRef("EmissiveMap"));
  ASSERT_NE(Emissive, nullptr);
  EXPECT_EQ(Emissive->GetSizeX(), 2);
  // Sampler 2 has 9999 for wrapS, which is ignored, so X keeps the mode it had. The valid 33071
  // for wrapT is still applied to Y: each axis is handled by itself.
  EXPECT_EQ(Emissive->AddressX, TextureAddress::TA_Wrap) << "an unknown wrap value leaves it";
  EXPECT_EQ(Emissive->AddressY, TextureAddress::TA_Clamp);
  // Offset and scale are packed into one vector as offset x, offset y, scale x, scale y. It is set
  // only for a map that has the transform extension, as the check on the base color map shows.
  EXPECT_EQ(*First->GetOverrides().Vectors.Find("EmissiveMapOffsetAndScale"), FLinearColor(0.5f, 0, 2, 2));
  EXPECT_FLOAT_EQ(Scalar(First, "EmissiveMapRotation"), 1.5708f);
  EXPECT_EQ(First->GetOverrides().Vectors.Find("BaseColorMapOffsetAndScale"), nullptr);

  auto* Normal = Cast<UTexture2D>(Textures.FindRef("NormalMap"));
  ASSERT_NE(Normal, nullptr);
  EXPECT_FALSE(Normal->SRGB);
  // An embedded image has no path, so it is filed under its name, or under "EmbeddedImage" without
  // one. Images 1 and 2 hold the same bytes and are told apart by this key.
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef("EmbeddedImage"), Emissive);
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef("Named"), Normal);

  EXPECT_EQ(Second->GetOverrides().Textures.Find("OcclusionMap"), nullptr)
      << "an image outside the model's folder is not read";

  const UMaterialInstanceDynamic* SpecGloss = MaterialOf(Result.Of<UKelvoProceduralMeshComponent>()[0], 2);
  ASSERT_NE(SpecGloss, nullptr);
  // A second material finds the textures already made for the first, so the same objects come back
  // under other parameter names.
  EXPECT_EQ(SpecGloss->GetOverrides().Textures.FindRef("BaseColorMap"), Emissive);
  EXPECT_EQ(SpecGloss->GetOverrides().Textures.FindRef("SpecularMap"), Normal);
  EXPECT_FALSE(Normal->SRGB) << "an image keeps the sRGB flag of its first use";
}

// The buffer has no URI and so stands for the GLB's binary chunk, which holds the triangle and the
// image one after the other. The upper-case extension must be accepted as well.
TEST_F(GltfImporterTest, GlbImagesComeFromTheBinaryChunk) {
  std::vector<uint8> Bin = TriangleBytes();
  const std::vector<uint8> Png = TinyPng();
  // Taken before the image is appended: the old size of the buffer is where the PNG starts. Buffer
  // view 2 is written from this offset and the PNG's size.
  const std::size_t PngOffset = Bin.size();
  Bin.insert(Bin.end(), Png.begin(), Png.end());
  const FString Json = kelvo::str::Printf(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
    "textures": [{"source": 0}], "images": [{"bufferView": 2, "mimeType": "image/png"}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6},
                    {"buffer": 0, "byteOffset": %zu, "byteLength": %zu}],
    "buffers": [{"byteLength": %zu}]})",
                                          PngOffset, Png.size(), Bin.size());
  WriteBytes(Dir.File("model.GLB"), MakeGlb(Json, &Bin));
  const FImported Result = Import(Dir.File("model.GLB"));
  ASSERT_TRUE(Result.bImported);
  const auto Meshes = Result.Of<UKelvoProceduralMeshComponent>();
  ASSERT_EQ(Meshes.size(), 1u);
  // The geometry is checked along with the image, since both are cut out of the same chunk by
  // their buffer views.
  ASSERT_EQ(Meshes[0]->GetNumSections(), 1);
  EXPECT_EQ(Meshes[0]->GetProcMeshSection(0)->ProcVertexBuffer.size(), 3u);
  const UMaterialInstanceDynamic* Material = MaterialOf(Meshes[0], 0);
  ASSERT_NE(Material, nullptr);
  auto* Texture = Cast<UTexture2D>(Material->GetOverrides().Textures.FindRef("BaseColorMap"));
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->GetSizeX(), 2);
  EXPECT_EQ(Subject->ImagePathToTextureMap.FindRef("EmbeddedImage"), Texture);
}

// Embedded images decode beside each other on the thread pool: each texture
// must still get its own image's pixels and mips, exactly as a decode of the
// same bytes on this thread makes them, and a broken one still gives none.
TEST_F(GltfImporterTest, EmbeddedImagesDecodedTogetherMatchOneAtATime) {
  auto Picture = [](int32 Width, int32 Height, uint8 Seed) {
    std::vector<uint8> Rgba(std::size_t(Width) * std::size_t(Height) * 4);
    // The pattern depends on the seed, so pictures differ in content as well as in size. The
    // product alone repeats every 256 bytes at the latest; mixing in I >> 7 changes it every 128
    // bytes. With seed 1, byte 200 is 800 ^ 1 ^ 1 = 800, cut to 8 bits: 32.
    for (std::size_t I = 0; I < Rgba.size(); ++I) Rgba[I] = uint8((I * (Seed + 3u)) ^ (I >> 7) ^ Seed);
    TOptional<std::vector<uint8>> Png =
        FImageEncoder::EncodePNG(FRawImageView{Width, Height, EPngPixelLayout::RGBA8, Rgba});
    return Png ? *Png : std::vector<uint8>();
  };
  // All four sizes differ, so a texture that received another image's pixels shows up in its
  // dimensions already. Odd and very narrow sizes bring in mip chains that do not halve evenly.
  const std::vector<std::vector<uint8>> Pngs = {Picture(96, 64, 1), Picture(33, 17, 2), Picture(64, 64, 3),
                                                Picture(1, 40, 4)};
  std::vector<uint8> Broken = Pngs[0];
  // The first half of a real PNG: it starts like a good file and breaks off in the middle of the
  // data.
  Broken.resize(Broken.size() / 2);
  std::vector<uint8> Bin = TriangleBytes();
  FString Views = R"({"buffer": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6})";
  // Pads the buffer to a multiple of 4, notes the view, then appends the bytes. The order matters,
  // as the offset is the buffer's size after padding and before the insert: a buffer of 46 bytes
  // is padded to 48 and the view starts at 48.
  auto AddView = [&](const std::vector<uint8>& Bytes) {
    while (Bin.size() % 4) Bin.push_back(0);
    Views += kelvo::str::Printf(R"(, {"buffer": 0, "byteOffset": %zu, "byteLength": %zu})", Bin.size(), Bytes.size());
    Bin.insert(Bin.end(), Bytes.begin(), Bytes.end());
  };
  for (const std::vector<uint8>& Png : Pngs) AddView(Png);
  AddView(Broken);
  // Views 0 and 1 belong to the triangle, so the pictures are views 2 to 5 and the broken one is
  // view 6. The image "Uri" carries picture 1 once more as a data URI, so that picture is checked
  // through both ways of embedding.
  const FString Json = kelvo::str::Printf(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 1}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicRoughnessTexture": {"index": 1}},
                   "normalTexture": {"index": 2}, "occlusionTexture": {"index": 3}},
                  {"pbrMetallicRoughness": {"baseColorTexture": {"index": 4}}, "emissiveTexture": {"index": 5}}],
    "textures": [{"source": 0}, {"source": 1}, {"source": 2}, {"source": 3}, {"source": 4}, {"source": 5}],
    "images": [{"name": "A", "bufferView": 2}, {"name": "B", "bufferView": 3}, {"name": "C", "bufferView": 4},
               {"name": "D", "bufferView": 5}, {"name": "Broken", "bufferView": 6},
               {"name": "Uri", "uri": "data:image/png;base64,%s"}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "bufferViews": [%s], "buffers": [{"byteLength": %zu}]})",
                                          Base64(Pngs[1]).c_str(), Views.c_str(), Bin.size());
  WriteBytes(Dir.File("images.glb"), MakeGlb(Json, &Bin));
  const FImported Result = Import(Dir.File("images.glb"));
  ASSERT_TRUE(Result.bImported);
  const auto Meshes = Result.Of<UKelvoProceduralMeshComponent>();
  ASSERT_EQ(Meshes.size(), 1u);
  const struct {
    int32 Slot;
    const char* Parameter;
    int32 Png;  // -1: no texture
  } Cases[] = {{0, "BaseColorMap", 0}, {0, "MetallicRoughnessMap", 1}, {0, "NormalMap", 2},
               {0, "OcclusionMap", 3}, {1, "BaseColorMap", -1},        {1, "EmissiveMap", 1}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Parameter);
    const UMaterialInstanceDynamic* Material = MaterialOf(Meshes[0], Case.Slot);
    ASSERT_NE(Material, nullptr);
    auto* Texture = Cast<UTexture2D>(Material->GetOverrides().Textures.FindRef(FName(Case.Parameter)));
    if (Case.Png < 0) {
      EXPECT_EQ(Texture, nullptr) << "a truncated PNG gives no texture";
      continue;
    }
    ASSERT_NE(Texture, nullptr);
    // Decodes the same bytes by themselves as the reference. The texture's own sRGB flag is passed
    // on so that both are made under the same setting; the flag itself is not tested here.
    const UTexture2D* Alone =
        UImporter::CreateTextureFromFileData(Pngs[std::size_t(Case.Png)], "alone", Texture->SRGB, nullptr);
    ASSERT_NE(Alone, nullptr);
    EXPECT_EQ(Texture->GetSizeX(), Alone->GetSizeX());
    EXPECT_EQ(Texture->GetSizeY(), Alone->GetSizeY());
    // An assert rather than an expect, because the loop uses one index for both mip lists.
    ASSERT_EQ(Texture->GetNumMips(), Alone->GetNumMips());
    for (int32 Mip = 0; Mip < Alone->GetNumMips(); ++Mip) {
      const FTexture2DMipMap& Got = Texture->PlatformData.Mips[std::size_t(Mip)];
      const FTexture2DMipMap& Want = Alone->PlatformData.Mips[std::size_t(Mip)];
      EXPECT_EQ(Got.SizeX, Want.SizeX);
      EXPECT_EQ(Got.SizeY, Want.SizeY);
      EXPECT_TRUE(Got.BulkData == Want.BulkData) << "mip " << Mip;
    }
  }
}

// Gathering reads only the document: neither a.bin nor t.png exists on disk, no subject is set,
// and the call still succeeds.
TEST_F(GltfImporterTest, GatherModelFilesListsEachUriOnceAndReportsUnreadableFiles) {
  WriteText(Dir.File("model.gltf"), R"({"asset": {"version": "2.0"},
    "buffers": [{"uri": "a.bin", "byteLength": 4}, {"uri": "A.BIN", "byteLength": 4}],
    "images": [{"uri": "data:image/png;base64,AAAA"}, {"uri": "t.png"}]})");
  auto* Importer = NewObject<UGLTFImporter>(Subject);
  Importer->FileName = Dir.File("model.gltf");
  std::vector<FString> ModelFiles, TextureFiles;
  Importer->GatherModelFiles(ModelFiles, TextureFiles);
  EXPECT_FALSE(Importer->DidGatherFail());
  // The two buffer URIs differ only in case and count as one file; the first spelling is kept.
  EXPECT_EQ(ModelFiles, (Strings{"a.bin"}));
  // Image data URIs are listed as they stand, next to real file names, so whoever uses this list
  // has to expect both.
  EXPECT_EQ(TextureFiles, (Strings{"data:image/png;base64,AAAA", "t.png"}));
  EXPECT_TRUE(Importer->GetSupportedExtensions().Contains("glb"));
  EXPECT_TRUE(Importer->GetSupportedExtensions().Contains("gltf"));

  // The GLB container is built normally and only the JSON inside it is broken, so the failure
  // comes from parsing the document. It has to be reported through DidGatherFail with an error
  // text, leaving both lists empty.
  WriteBytes(Dir.File("broken.glb"), MakeGlb("{this is not JSON", nullptr));
  auto* Broken = NewObject<UGLTFImporter>(Subject);
  Broken->FileName = Dir.File("broken.glb");
  std::vector<FString> NoModelFiles, NoTextureFiles;
  Broken->GatherModelFiles(NoModelFiles, NoTextureFiles);
  EXPECT_TRUE(Broken->DidGatherFail());
  EXPECT_FALSE(Broken->GetGatherError().empty());
  EXPECT_TRUE(NoModelFiles.empty());
  EXPECT_TRUE(NoTextureFiles.empty());
}

// Every one of these ends in an orderly way: a clean false, or a model built
// from what could be read.
TEST_F(GltfImporterTest, MalformedDocumentsEndCleanly) {
  const FString Node = R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}])";
  const FString Mesh = R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])";
  const FString Valid = Document(Node + ", " + Mesh);
  const std::vector<uint8> Bin = TriangleBytes();
  // Unlike the buffer of the text document, this one has no URI and depends on the binary chunk.
  // That is why the same JSON fails when the GLB is made without one.
  const FString GlbJson = R"({"asset": {"version": "2.0"}, )" + Node + ", " + Mesh + "," + FString(TriangleAccessors) +
                          R"(, "buffers": [{"byteLength": 44}]})";
  // Writes a little-endian 32-bit value over four bytes: 0xFFFFFFF0 at offset 8 is stored as F0 FF
  // FF FF. Bytes is taken by value, so each case damages a copy of its own. The cases use offset 0
  // for the magic, 8 for the total length and 12 for the length of the JSON chunk.
  auto SetU32 = [](std::vector<uint8> Bytes, std::size_t Offset, uint32 Value) {
    for (int I = 0; I < 4; ++I) Bytes[Offset + std::size_t(I)] = uint8(Value >> (8 * I));
    return Bytes;
  };
  auto Text = [](const FString& S) { return std::vector<uint8>(S.begin(), S.end()); };
  // Changes the first match only and returns the text as it was if there is none, so From has to
  // match the JSON character for character, spaces included.
  auto Replace = [](FString S, std::string_view From, std::string_view To) {
    const std::size_t At = S.find(From);
    return At == FString::npos ? S : S.replace(At, From.size(), To);
  };
  // Broken structure, such as a cycle, a bad index or a missing buffer, fails the whole import. A
  // broken image only loses its texture, so those cases still import with all 3 vertices.
  const struct {
    const char* Label;
    const char* FileName;
    std::vector<uint8> Bytes;
    bool bImports;
    int Vertices;  // of section 0, 0: no triangles, -1: no mesh component
  } Cases[] = {
      {"valid", "m.gltf", Text(Valid), true, 3},
      {"a node cycle", "m.gltf",
       Text(Document(R"("scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"children": [1]}, {"children": [0]}])")),
       false, -1},
      {"a mesh index out of range", "m.gltf", Text(Replace(Valid, R"("mesh": 0)", R"("mesh": 7)")), false, -1},
      {"an accessor index out of range", "m.gltf", Text(Replace(Valid, R"("POSITION": 0)", R"("POSITION": 9)")), false,
       -1},
      {"a material index out of range", "m.gltf",
       Text(Replace(Valid, R"("indices": 1)", R"("indices": 1, "material": 3)")), false, -1},
      {"a buffer view past its buffer", "m.gltf", Text(Replace(Valid, R"("byteLength": 6})", R"("byteLength": 600})")),
       false, -1},
      {"a missing .bin", "m.gltf", Text(Document(Node + ", " + Mesh, R"({"uri": "gone.bin", "byteLength": 44})")),
       false, -1},
      {"a buffer of bad base64", "m.gltf",
       Text(Document(Node + ", " + Mesh, R"({"uri": "data:application/octet-stream;base64,@@@@", "byteLength": 44})")),
       false, -1},
      {"an image of bad base64", "m.gltf",
       Text(Replace(Valid, R"("meshes")",
                    R"("images": [{"uri": "data:image/png;base64,%%%"}], "textures": [{"source": 0}],
                    "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}], "meshes")")),
       true, 3},
      {"a prefix-only image data URI", "m.gltf",
       Text(Replace(Valid, R"("meshes")", R"("images": [{"uri": "data:image/png;base64"}], "textures": [{"source": 0}],
                    "materials": [{"emissiveTexture": {"index": 0}}], "meshes")")),
       true, 3},
      {"an index past the vertices read with stride 24", "m.gltf",
       Text(Replace(Replace(Valid, R"("byteLength": 36})", R"("byteLength": 36, "byteStride": 24})"),
                    R"("count": 3, "type": "VEC3")", R"("count": 2, "type": "VEC3")")),
       true, 0},
      {"non-indexed", "m.gltf", Text(Replace(Valid, R"(, "indices": 1)", "")), true, 3},
      {"no default scene: scene 0", "m.gltf", Text(Replace(Valid, R"("scene": 0,)", "")), true, 3},
      {"not JSON", "m.gltf", Text("{\"asset\": "), false, -1},
      {"an empty file", "m.gltf", {}, false, -1},
      {"a GLB with a bad magic", "m.glb", SetU32(MakeGlb(GlbJson, &Bin), 0, 0x464C4C47), false, -1},
      {"a GLB claiming a huge length", "m.glb", SetU32(MakeGlb(GlbJson, &Bin), 8, 0xFFFFFFF0u), false, -1},
      {"a GLB with a huge JSON chunk", "m.glb", SetU32(MakeGlb(GlbJson, &Bin), 12, 0xFFFFFFF0u), false, -1},
      {"a truncated GLB", "m.glb",
       [&] {
         std::vector<uint8> Cut = MakeGlb(GlbJson, &Bin);
         // The cut falls within the binary chunk at the end, while the header still gives the full
         // length.
         Cut.resize(Cut.size() - 10);
         return Cut;
       }(),
       false, -1},
      {"a GLB without its BIN chunk", "m.glb", MakeGlb(GlbJson, nullptr), false, -1},
      {"a GLB", "m.glb", MakeGlb(GlbJson, &Bin), true, 3},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    // Each case has a folder of its own, so no file from an earlier case can be picked up. The
    // subject is shared by all of them, which is why the meshes are taken from the result and not
    // from the actor.
    FTempDir CaseDir;
    WriteBytes(CaseDir.File(Case.FileName), Case.Bytes);
    const FImported Result = Import(CaseDir.File(Case.FileName));
    EXPECT_EQ(Result.bImported, Case.bImports);
    const auto Meshes = Result.Of<UKelvoProceduralMeshComponent>();
    if (Case.Vertices < 0) {
      // A failed import must not report a mesh component, even one it could have started before it
      // met the bad part.
      EXPECT_TRUE(Meshes.empty());
      continue;
    }
    ASSERT_EQ(Meshes.size(), 1u);
    // This is the stride case. With 24 bytes from one vertex to the next, vertex 1 covers bytes 24
    // to 35 and ends the 36-byte view, so the accessor holds 2 vertices. The indices are still 0,
    // 1, 2; index 2 has no vertex, and the triangle is dropped while the import succeeds.
    if (Case.Vertices == 0) {
      const FProcMeshSection* Section = Meshes[0]->GetProcMeshSection(0);
      // Either outcome will do: no section at all, or a section without indices.
      EXPECT_TRUE(!Section || Section->ProcIndexBuffer.empty());
      continue;
    }
    ASSERT_GE(Meshes[0]->GetNumSections(), 1);
    EXPECT_EQ(Meshes[0]->GetProcMeshSection(0)->ProcVertexBuffer.size(), std::size_t(Case.Vertices));
  }
}

}  // namespace
