/*
 * Checks what the asset registry reports about the mounted fixture folders: which assets a class
 * query returns and in what order, how one record is fetched by path and loaded, and how the
 * listing changes when a mount is added or removed. The tests share the registry returned by
 * IAssetRegistry::Get() and the mount table behind FPackageName. A test that adds a mount
 * therefore has to remove it again, or later listings would hold extra assets.
 */
#include <gtest/gtest.h>

#include "engine/framework/AssetRegistry.h"
#include "engine/framework/tests/AssetTestFixture.h"

namespace {

std::vector<FString> PathsOf(const std::vector<FAssetData>& Assets) {
  std::vector<FString> Paths;
  for (const FAssetData& Asset : Assets) Paths.push_back(Asset.ObjectPath.ToString());
  return Paths;
}

TEST_F(AssetTest, RegistryListsAssetsByClassInMountThenPathOrder) {
  IAssetRegistry& Registry = IAssetRegistry::Get();
  // Only "Class" is read: files that fail to load as tables are still listed as tables.
  const std::vector<FString> Tables{"/Game/Bad/RowsNotArray.RowsNotArray", "/Game/Bad/UnknownStruct.UnknownStruct",
                                    "/Game/Tables/Citrus.Citrus", "/Game/Tables/Fruit.Fruit",
                                    "/Other/Stuff/Thing.Thing"};
  // Index 4 lies between Fruit and the "/Other/" entry, so SubTable sorts last within "/Game/" but
  // still before the next mount.
  std::vector<FString> WithSub = Tables;
  WithSub.insert(WithSub.begin() + 4, "/Game/Tables/SubTable.SubTable");

  struct Case {
    const char* Class;
    bool bSubClasses;
    std::vector<FString> Expected;
  };
  // A class may be asked for by short name or by full path. The asset listed under "NoSuchClass"
  // is missing from the "Object" results even with subclasses included.
  for (const Case& C : {Case{"DataTable", false, Tables}, Case{"/Script/Engine.DataTable", false, Tables},
                        Case{"DataTable", true, WithSub}, Case{"Object", false, {}}, Case{"Object", true, WithSub},
                        Case{"TestSubTable", false, {"/Game/Tables/SubTable.SubTable"}},
                        Case{"NoSuchClass", false, {"/Game/Bad/Unknown.Unknown"}}}) {
    SCOPED_TRACE(testing::Message() << C.Class << (C.bSubClasses ? " and subclasses" : ""));
    EXPECT_EQ(PathsOf(Registry.GetAssetsByClass(C.Class, C.bSubClasses)), C.Expected);
  }
}

TEST_F(AssetTest, AssetDataNamesTheAssetAndLoadsIt) {
  FAssetData Data;
  ASSERT_TRUE(IAssetRegistry::Get().GetAssetByObjectPath("/Game/Tables/SubTable", Data));
  EXPECT_EQ(Data.PackageName, FName("/Game/Tables/SubTable"));
  EXPECT_EQ(Data.AssetName, FName("SubTable"));
  EXPECT_EQ(Data.AssetClass.ToString(), "/Script/AssetTests.TestSubTable");
  // This has to come before GetAsset, which loads the object and turns the answer to true.
  EXPECT_FALSE(Data.IsAssetLoaded());
  UObject* Asset = Data.GetAsset();
  ASSERT_NE(Asset, nullptr);
  EXPECT_TRUE(Data.IsAssetLoaded());
  EXPECT_EQ(Data.GetAsset(), Asset);
  // Its file names both its class and its row structure by path.
  const auto* Table = Cast<UTestSubTable>(Asset);
  ASSERT_NE(Table, nullptr);
  ASSERT_EQ(Table->GetRowNames().size(), 1u);
  EXPECT_FLOAT_EQ(Table->FindRow<FTestFruitRow>("Fig", "t")->Weight, 0.25f);
  EXPECT_FALSE(IAssetRegistry::Get().GetAssetByObjectPath("/Game/Tables/Nothing", Data));
  EXPECT_FALSE(IAssetRegistry::Get().GetAssetByObjectPath("/Game/Tables/SubTable.Other", Data));
}

TEST_F(AssetTest, RegistryFollowsMountChanges) {
  IAssetRegistry& Registry = IAssetRegistry::Get();
  // Counting relative to the start keeps the test independent of how many fixture files exist.
  // "/Late/" maps the same folder as "/Other/", which holds one asset, hence Before + 1.
  const std::size_t Before = Registry.GetAllAssets().size();
  ASSERT_TRUE(FPackageName::RegisterMountPoint("/Late/", KELVO_TEST_DATA_DIR "/Other/Content/"));
  const std::vector<FAssetData> All = Registry.GetAllAssets();
  ASSERT_EQ(All.size(), Before + 1);
  EXPECT_EQ(All.back().ObjectPath.ToString(), "/Late/Stuff/Thing.Thing") << "the newest mount comes last";
  FPackageName::UnregisterMountPoint("/Late/");
  EXPECT_EQ(Registry.GetAllAssets().size(), Before);
}

}  // namespace
