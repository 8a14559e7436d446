/*
 * Tests the path from a package name to a loaded asset: name to file, file to data table, table to
 * typed row, and then the registry and soft pointers that refer to such assets. Loaded objects are
 * shared between tests through the asset system, so a check that something is not loaded yet
 * depends on no earlier test having loaded it. The row structures and the fixture are defined here
 * in an unnamed namespace, which keeps them local to this source file.
 */
#include <gtest/gtest.h>

#include "engine/framework/AssetRegistry.h"
#include "engine/framework/DataTable.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/SoftObjectPath.h"

namespace {

struct FTestFruitRow : FTableRowBase {
  float Weight = 0;
  static const UScriptStruct* StaticStruct() {
    // The function-local static runs MakeRowStruct once, on the first call, and later calls return
    // the same pointer.
    static const UScriptStruct* s = kelvo::assets::MakeRowStruct<FTestFruitRow>(
        "TestFruitRow", nullptr, [](FTestFruitRow& Row, const FJsonObject& Json) {
          double Weight = 0;
          if (Json.TryGetNumberField("Weight", Weight)) Row.Weight = static_cast<float>(Weight);
          return true;
        });
    return s;
  }
};

struct FTestCitrusRow : FTestFruitRow {
  float Sourness = 0;
  static const UScriptStruct* StaticStruct() {
    // Passing the parent's StaticStruct() makes the parent structure exist before the child that
    // refers to it. That link is what lets a citrus row be read as a fruit row.
    static const UScriptStruct* s = kelvo::assets::MakeRowStruct<FTestCitrusRow>(
        "TestCitrusRow", FTestFruitRow::StaticStruct(), [](FTestCitrusRow& Row, const FJsonObject& Json) {
          double Number = 0;
          // This reader sets the inherited Weight itself as well as Sourness. A field missing from
          // the JSON keeps its default of 0.
          if (Json.TryGetNumberField("Weight", Number)) Row.Weight = static_cast<float>(Number);
          if (Json.TryGetNumberField("Sourness", Number)) Row.Sourness = static_cast<float>(Number);
          return true;
        });
    return s;
  }
};

class AssetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // StaticStruct creates its structure on first use, so these calls make both exist before any
    // test loads a table.
    FTestFruitRow::StaticStruct();
    FTestCitrusRow::StaticStruct();
    FPackageName::RegisterMountPoint("/Game/", KELVO_TEST_DATA_DIR "/Game/");
    FPackageName::RegisterMountPoint("/Other/", KELVO_TEST_DATA_DIR "/Other/Content/");
  }
};

TEST_F(AssetTest, PackageNamesMapToFilesInsideTheirMount) {
  struct Case {
    const char* Package;
    bool bResolves;
    const char* Suffix;
  };
  // The mount prefix matches without regard to case, and the file path then takes the spelling of
  // the mounted folder. Parent steps, empty segments, backslashes, unmounted roots and a bare
  // mount root are refused, even where the path would lead to a real file, as
  // "/Game/../Other/Content/Stuff/Thing" would.
  for (const Case& C : {Case{"/Game/Tables/Fruit", true, "/Game/Tables/Fruit.json"},
                        Case{"/game/Tables/Fruit", true, "/Game/Tables/Fruit.json"},
                        Case{"/Other/Stuff/Thing", true, "/Other/Content/Stuff/Thing.json"},
                        Case{"/Game/../Other/Content/Stuff/Thing", false, ""}, Case{"/Game//Tables", false, ""},
                        Case{"/Game/Tables\\..\\x", false, ""}, Case{"/Nowhere/Thing", false, ""},
                        Case{"/Game/", false, ""}}) {
    SCOPED_TRACE(C.Package);
    FString File;
    ASSERT_EQ(FPackageName::TryConvertLongPackageNameToFilename(C.Package, File), C.bResolves);
    if (C.bResolves) {
      // Compares just the ending because the data folder in front of it depends on the build.
      EXPECT_TRUE(File.ends_with(C.Suffix)) << File;
    }
  }
  FString Package;
  EXPECT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(KELVO_TEST_DATA_DIR "/Game/Tables/Fruit.json", Package));
  EXPECT_EQ(Package, "/Game/Tables/Fruit");
}

TEST_F(AssetTest, DataTableRowsKeepFileOrderAndFindRowChecksTheStructure) {
  const UDataTable* Fruit = LoadObject<UDataTable>("/Game/Tables/Fruit");
  ASSERT_NE(Fruit, nullptr);
  EXPECT_EQ(Fruit->GetPathName(), "/Game/Tables/Fruit.Fruit");
  std::vector<FString> Names;
  for (const FName& Name : Fruit->GetRowNames()) Names.push_back(Name.ToString());
  EXPECT_EQ(Names, (std::vector<FString>{"Pear", "Apple"})) << "a nameless row is skipped, a repeated one replaced";
  // Row names are FName values, so "pear" finds "Pear". The assertion also guards the dereference
  // that follows.
  ASSERT_NE(Fruit->FindRow<FTestFruitRow>("pear", "test"), nullptr);
  EXPECT_FLOAT_EQ(Fruit->FindRow<FTestFruitRow>("Pear", "test")->Weight, 3.0f);
  // Handing out a fruit row as a citrus row would let the caller read Sourness past the end of the
  // object, so the lookup returns null.
  EXPECT_EQ(Fruit->FindRow<FTestCitrusRow>("Apple", "test"), nullptr) << "parent rows are not child rows";
  EXPECT_EQ(Fruit->FindRow<FTestFruitRow>(NAME_None, "test"), nullptr);
  EXPECT_EQ(Fruit->FindRow<FTestFruitRow>("Plum", "test"), nullptr);

  const UDataTable* Citrus = LoadObject<UDataTable>("/Game/Tables/Citrus.Citrus");
  ASSERT_NE(Citrus, nullptr);
  const FTestFruitRow* Lime = Citrus->FindRow<FTestFruitRow>("Lime", "test");
  ASSERT_NE(Lime, nullptr) << "child rows are read as their parent";
  // The downcast is valid because this table's rows were created as FTestCitrusRow; the lookup
  // just returned them through the parent type.
  EXPECT_FLOAT_EQ(static_cast<const FTestCitrusRow*>(Lime)->Sourness, 8.0f);
  EXPECT_EQ(LoadObject<UDataTable>("/Game/Tables/Fruit"), Fruit) << "a loaded asset is found, not loaded again";
}

TEST_F(AssetTest, MalformedOrForeignAssetFilesFailCleanly) {
  // The last two paths point at the existing Fruit file but must still fail: one names an object
  // the package does not hold, the other contains a parent step.
  for (const char* Path : {"/Game/Bad/Broken", "/Game/Bad/NoClass", "/Game/Bad/Unknown", "/Game/Bad/Missing",
                           "/Game/Tables/Fruit.Other", "/Game/../Game/Tables/Fruit"}) {
    EXPECT_EQ(StaticLoadObject(nullptr, Path), nullptr) << Path;
  }
  // The file itself loads as a data table, so the null here comes from the requested class alone.
  EXPECT_EQ(StaticLoadObject(UPackage::StaticClass(), "/Game/Tables/Citrus"), nullptr) << "not of the asked class";
}

TEST_F(AssetTest, RegistryListsAssetsByClassInMountThenPathOrder) {
  std::vector<FString> Paths;
  for (const FAssetData& Asset : IAssetRegistry::Get().GetAssetsByClass("DataTable"))
    Paths.push_back(Asset.ObjectPath.ToString());
  EXPECT_EQ(Paths, (std::vector<FString>{"/Game/Tables/Citrus.Citrus", "/Game/Tables/Fruit.Fruit",
                                          "/Other/Stuff/Thing.Thing"}));
  EXPECT_TRUE(IAssetRegistry::Get().GetAssetsByClass("Object").empty()) << "subclasses only when asked";
  EXPECT_EQ(IAssetRegistry::Get().GetAssetsByClass("Object", true).size(), 3u);
}

TEST_F(AssetTest, SoftPointersResolveOnceLoaded) {
  // The path gives no object name, so the package's last segment is used: "/Other/Stuff/Thing"
  // becomes "/Other/Stuff/Thing.Thing".
  const TSoftObjectPtr<UDataTable> Soft(FSoftObjectPath("/Other/Stuff/Thing"));
  EXPECT_EQ(Soft.ToSoftObjectPath().ToString(), "/Other/Stuff/Thing.Thing");
  EXPECT_EQ(Soft.ToSoftObjectPath().GetLongPackageName(), "/Other/Stuff/Thing");
  // Get looks for an object already in memory and does not load one, so it stays null until
  // LoadSynchronous has run.
  EXPECT_EQ(Soft.Get(), nullptr);
  UDataTable* Loaded = Soft.LoadSynchronous();
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Soft.Get(), Loaded);
  EXPECT_EQ(FSoftObjectPath::FromObject(Loaded), FSoftObjectPath("/Other/Stuff/Thing.Thing"));
  EXPECT_TRUE(TSoftObjectPtr<UDataTable>().IsNull());
  const FObjectFinder<UDataTable> Missing("/Game/Tables/Nothing");
  EXPECT_FALSE(Missing.Succeeded());
}

}  // namespace
