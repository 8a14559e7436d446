#include <gtest/gtest.h>

#include "engine/framework/AssetLoading.h"
#include "engine/image/Material.h"
#include "session/materials/MaterialData.h"
#include "session/materials/MaterialRow.h"
#include "session/tests/RowPacks.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::RowPacksTest;

class MaterialRowsTest : public RowPacksTest {
 protected:
  void SetUp() override {
    RowPacksTest::SetUp();
    Mount({"RowsOpen"});
  }
};

TEST_F(MaterialRowsTest, GetMaterialLoadsTheRowsMaterial) {
  UMaterialInterface* Red = Hub->GetMaterial("open:red");
  ASSERT_NE(Red, nullptr);
  EXPECT_EQ(Red->GetPathName(), "/RowsOpen/M_Red.M_Red");
  EXPECT_EQ(Red->GetBlendMode(), EBlendMode::BLEND_Masked);
  FLinearColor BaseColor;
  ASSERT_TRUE(Red->GetVectorParameterValue("BaseColor", BaseColor));
  EXPECT_EQ(BaseColor.R, 1.0f);
  EXPECT_EQ(BaseColor.G, 0.0f);
  // Loaded once: the row and the asset path give the same object.
  EXPECT_EQ(Hub->GetMaterial("Open:Red"), Red);
  EXPECT_EQ(FindObject<UMaterialInterface>("/RowsOpen/M_Red"), Red);
}

// Every id without a usable material gives null rather than a substitute. "Red" lacks the "Open:"
// part that the working id has, and the empty id is accepted too.
TEST_F(MaterialRowsTest, GetMaterialIsNullWithoutAMaterialToGive) {
  for (const char* Id : {"Open:Nowhere", "Open:Plain", "Open:Sky", "Open:Missing", "Red", ""}) {
    SCOPED_TRACE(Id);
    EXPECT_EQ(Hub->GetMaterial(Id), nullptr);
  }
}

TEST_F(MaterialRowsTest, FindMaterialIdGivesTheFirstRowNamingTheMaterial) {
  UMaterialInterface* Red = Hub->GetMaterial("Open:Red");
  ASSERT_NE(Red, nullptr);
  EXPECT_EQ(Hub->FindMaterialID(Red), FName("Open:Red"));
  EXPECT_EQ(Hub->FindMaterialID(LoadObject<UMaterialInterface>("/RowsOpen/M_Unlisted")), NAME_None);
  // A dynamic instance is not the library material it is made from.
  EXPECT_EQ(Hub->FindMaterialID(UMaterialInstanceDynamic::Create(Red, Hub)), NAME_None);
  // Null matches the first row that names no material.
  EXPECT_EQ(Hub->FindMaterialID(nullptr), FName("Open:Plain"));
}

TEST_F(MaterialRowsTest, PacksThatAddMaterialRowsAreListed) {
  Mount({"RowsAcme", "RowsGlobex"});
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany("Fenwrist");
  EXPECT_EQ(Hub->GetMaterialPluginIDs().Array(), (std::vector<FName>{"Open"}));
  EXPECT_FALSE(Hub->GetPackRows().AreMaterialRowsStale());
}

TEST_F(MaterialRowsTest, WithoutTheCustomMaterialClassNothingIsCreated) {
  // These tests run without the content, so its custom-material class is missing.
  UMaterialData* Parent = NewObject<UMaterialData>(Hub);
  std::size_t Recompositions = 0;
  Hub->OnSettingsChanged.AddLambda([&Recompositions] { ++Recompositions; });
  // Failure is reported as an empty id, with or without a parent. No level is touched and no
  // broadcast is sent.
  EXPECT_EQ(Hub->CreateCustomMaterial("Copy", Parent, ESettingsLevelEnum::SL_User), "");
  EXPECT_EQ(Hub->CreateCustomMaterial("Copy", nullptr, ESettingsLevelEnum::SL_User), "");
  EXPECT_TRUE(Hub->AccessLevel(ESettingsLevelEnum::SL_User).CustomMaterials.IsEmpty());
  EXPECT_TRUE(Hub->GetCustomMaterials().IsEmpty());
  EXPECT_EQ(Recompositions, 0u);
}

TEST_F(MaterialRowsTest, DeletingACustomMaterialTheLevelDoesNotHoldChangesNothing) {
  UMaterialData* Stored = NewObject<UMaterialData>(Hub);
  Hub->AccessLevel(ESettingsLevelEnum::SL_User).CustomMaterials.Add("ABC", Stored);
  Hub->CompositeSettings();
  ASSERT_EQ(Hub->GetCustomMaterial("abc"), Stored);
  std::size_t Recompositions = 0;
  // Counting starts after the composition above, so only deletions are counted.
  Hub->OnSettingsChanged.AddLambda([&Recompositions] { ++Recompositions; });

  // Here the id exists but on another level; in the next call the level is right but the id is
  // unknown. Both return false without recomposing. The deletion that succeeds finds "ABC" under
  // "abc" and broadcasts once.
  EXPECT_FALSE(Hub->DeleteCustomMaterial("ABC", ESettingsLevelEnum::SL_Enterprise));
  EXPECT_FALSE(Hub->DeleteCustomMaterial("XYZ", ESettingsLevelEnum::SL_User));
  EXPECT_EQ(Recompositions, 0u);
  EXPECT_TRUE(Hub->DeleteCustomMaterial("abc", ESettingsLevelEnum::SL_User));
  EXPECT_EQ(Recompositions, 1u);
  EXPECT_EQ(Hub->GetCustomMaterial("ABC"), nullptr);
}

// Events the content's class does not implement do nothing and give nothing.
TEST(MaterialDataTest, UnimplementedEventsGiveEmptyResults) {
  UMaterialData* Material = NewObject<UMaterialData>();
  EXPECT_EQ(Material->GetMaterialName(), "");
  EXPECT_EQ(Material->GetMaterialCapture(), nullptr);
  Material->DuplicateFromMaterial(Material, "ID");
  Material->Load("ID", nullptr);
  Material->Save(nullptr);
}

}  // namespace
