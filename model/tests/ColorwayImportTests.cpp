// Colourways through a real import: the finishing pass builds "Embedded" and
// reads the colourway file beside the model; a reimport reads it again.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Paths.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "model/tests/GltfSubjectTest.h"
#include "model/tests/GltfTestFiles.h"

namespace {

using namespace kelvo::test::gltf;

// Imports a one-mesh glTF through a real subject and looks at the colourways it leaves behind.
// Changes collects the colourway of each change event in order, with null for none.
class ColorwayImportTest : public FGltfSubjectTest {
 protected:
  void SetUp() override {
    FGltfSubjectTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so without this return the code
    // below would go on with a Subject that may not exist.
    if (HasFatalFailure()) return;
    Subject->OnColorwayChanged.AddLambda([this](UColorway* Colorway) { Changes.push_back(Colorway); });
    Model = Dir.File("chair.gltf");
    WriteText(Model, Document(R"(
      "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"name": "Body", "mesh": 0}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
      "materials": [{"name": "Leaf", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1]}}])"));
  }
  // Includes the embedded colourway, and keeps the subject's order.
  std::vector<FString> Names() const {
    std::vector<FString> Out;
    for (const UColorway* Colorway : Subject->GetColorways()) Out.push_back(Colorway->Name);
    return Out;
  }
  // Looked up at each call, so after a reimport it gives the component that import left; null when
  // there is no mesh.
  UKelvoProceduralMeshComponent* Body() const {
    const auto Meshes = Subject->GetComponents<UKelvoProceduralMeshComponent>();
    return Meshes.empty() ? nullptr : Meshes.front();
  }
  static FLinearColor BaseColor(const UMaterialInterface* Material) {
    // No colour in these tests is negative, so a null material or a missing parameter cannot pass
    // for a match.
    FLinearColor Value(-1, -1, -1, -1);
    if (Material) Material->GetVectorParameterValue("BaseColor", Value);
    return Value;
  }

  FString Model;
  std::vector<UColorway*> Changes;
};

TEST_F(ColorwayImportTest, AModelWithoutAFileGetsOnlyItsEmbeddedColorway) {
  ASSERT_EQ(Subject->ImportScene(Model, false), Model);
  EXPECT_EQ(Names(), (std::vector<FString>{"Embedded"}));
  UColorway* Embedded = Subject->GetCurrentColorway();
  ASSERT_NE(Embedded, nullptr);
  EXPECT_TRUE(Embedded->bReadOnly);
  // The embedded colourway becomes current during the import without a change event.
  EXPECT_TRUE(Changes.empty());
  ASSERT_NE(Body(), nullptr);
  ASSERT_EQ(Embedded->MeshMaterialLists.size(), 1u);
  EXPECT_EQ(Embedded->MeshMaterialLists[0]->MeshName, Body()->GetName());
  const USectionMaterial* Leaf = Embedded->MeshMaterialLists[0]->SectionMaterials.at(0);
  // The glTF's baseColorFactor of 0.5, 0.25, 1, 1 arrives as the BaseColor override on this
  // material id.
  EXPECT_EQ(Leaf->MaterialID, FName("glTF:Opaque"));
  EXPECT_EQ(Leaf->OverriddenVectors.FindRef("BaseColor"), FLinearColor(0.5f, 0.25f, 1, 1));
  // The slot still shows the importer's own instance.
  EXPECT_NE(Body()->GetMaterial(0), Embedded->MeshMaterialLists[0]->SectionMaterials[0]->GetMaterial());
  // Importing only reads: a model without a colourway file is not given one.
  EXPECT_FALSE(FPaths::FileExists(Dir.File("chair.colorways")));
}

TEST_F(ColorwayImportTest, TheStoredCurrentColorwayIsAppliedByTheImport) {
  // Has to be written before the import, as the finishing pass reads it. MeshName must match the
  // name of the glTF node, "Body".
  WriteText(Dir.File("chair.colorways"), R"({"Colorways": [
      {"Name": "Bright", "Meshes": [{"MeshName": "Body", "Sections": [
        {"MaterialID": "glTF:Opaque", "Vectors": {"BaseColor": [0, 1, 0, 1]}}]}]}],
    "CurrentColorway": "Bright"})");
  Subject->ImportScene(Model, false);
  ASSERT_NE(Body(), nullptr);
  ASSERT_EQ(Body()->GetName(), "Body");
  EXPECT_EQ(Names(), (std::vector<FString>{"Embedded", "Bright"}));
  // Names are matched ignoring case, so "bright" finds "Bright".
  UColorway* Bright = Subject->FindColorway("bright");
  EXPECT_EQ(Subject->GetCurrentColorway(), Bright);
  // One event only: Embedded, current for a moment before the file is read, is not announced.
  EXPECT_EQ(Changes, (std::vector<UColorway*>{Bright}));
  EXPECT_EQ(BaseColor(Body()->GetMaterial(0)), FLinearColor(0, 1, 0, 1));

  // Back to the model's own look, then a new colourway that a reimport reads back.
  Subject->SetCurrentColorway(Subject->FindColorway("Embedded"), false);
  EXPECT_EQ(BaseColor(Body()->GetMaterial(0)), FLinearColor(0.5f, 0.25f, 1, 1));
  // The copy is named "Colorway", not after its source.
  UColorway* Copy = Subject->DuplicateColorway(Bright);
  // Passes false for the save; the blue reaches the file with the save in the SetCurrentColorway
  // call below.
  Copy->MeshMaterialLists[0]->SectionMaterials[0]->SetVector("BaseColor", FLinearColor(0, 0, 1, 1), false);
  Subject->SetCurrentColorway(Copy, true);

  // The reimport builds the list again from the file, so the colourways are looked up by name from
  // here on instead of through the earlier pointers.
  Subject->ImportScene(Model, true);
  EXPECT_EQ(Names(), (std::vector<FString>{"Embedded", "Bright", "Colorway"}));
  EXPECT_EQ(Subject->GetCurrentColorway(), Subject->FindColorway("Colorway"));
  // Blue shows that both the edited override and the choice of current colourway went through the
  // file.
  EXPECT_EQ(BaseColor(Body()->GetMaterial(0)), FLinearColor(0, 0, 1, 1));
}

}  // namespace
