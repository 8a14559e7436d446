/*
 * Checks the path layer between asset names and loaded objects. Package names map to files and
 * back through mount points, soft paths bring the short and full spelling of an object to one
 * form, and soft pointers, class paths and constructor finders resolve such paths. The last test
 * feeds malformed names and files and expects their loads to give null. Tests that touch files or
 * mounts use the fixture; those on path text or registered classes do without it.
 */
#include <gtest/gtest.h>

#include "engine/framework/AssetLoading.h"
#include "engine/framework/SoftObjectPath.h"
#include "engine/framework/tests/AssetTestFixture.h"

namespace {

TEST_F(AssetTest, PackageNamesMapToFilesInsideTheirMount) {
  struct Case {
    const char* Package;
    const char* Suffix;  // null: refused
  };
  // The refused names climb or stay in place with dots, hold an empty segment or a backslash,
  // carry an extension, use a root that is not mounted, have nothing after the root, or lack the
  // leading slash.
  for (const Case& C :
       {Case{"/Game/Tables/Fruit", "/Game/Tables/Fruit.json"}, Case{"/game/Tables/Fruit", "/Game/Tables/Fruit.json"},
        Case{"/Other/Stuff/Thing", "/Other/Content/Stuff/Thing.json"},
        Case{"/Game/../Other/Content/Stuff/Thing", nullptr}, Case{"/Game/./Tables/Fruit", nullptr},
        Case{"/Game//etc/passwd", nullptr}, Case{"/Game/Tables\\..\\x", nullptr},
        Case{"/Game/Tables/Fruit.json", nullptr}, Case{"/Nowhere/Thing", nullptr}, Case{"/Game/", nullptr},
        Case{"Game/Tables/Fruit", nullptr}}) {
    SCOPED_TRACE(C.Package);
    FString File;
    // A failed ASSERT leaves the whole test, so one wrong answer also ends the cases after it.
    ASSERT_EQ(FPackageName::TryConvertLongPackageNameToFilename(C.Package, File), C.Suffix != nullptr);
    if (C.Suffix) {
      // Only the ending is compared, since the front depends on where the test data lies.
      EXPECT_TRUE(File.ends_with(C.Suffix)) << File;
    }
  }
}

TEST_F(AssetTest, FilesMapBackToTheirPackages) {
  struct Case {
    FString File;
    const char* Package;  // null: not a package
  };
  // Unlike in package names, a .. in a file name is resolved first, so
  // Tables/../Tables/Citrus.json gives /Game/Tables/Citrus. Refused are a name that still has a
  // dot once .json is gone, a file beside the mounted Content folder, and a file under no mount.
  for (const Case& C : {Case{KELVO_TEST_DATA_DIR "/Game/Tables/Fruit.json", "/Game/Tables/Fruit"},
                        Case{KELVO_TEST_DATA_DIR "/Other/Content/Stuff/Thing.json", "/Other/Stuff/Thing"},
                        Case{KELVO_TEST_DATA_DIR "/Game/Tables/../Tables/Citrus.json", "/Game/Tables/Citrus"},
                        Case{KELVO_TEST_DATA_DIR "/Game/Bad/Dotted.name.json", nullptr},
                        Case{KELVO_TEST_DATA_DIR "/Other/Thing.json", nullptr}, Case{"/etc/passwd", nullptr}}) {
    SCOPED_TRACE(C.File);
    FString Package;
    ASSERT_EQ(FPackageName::TryConvertFilenameToLongPackageName(C.File, Package), C.Package != nullptr);
    if (C.Package) {
      EXPECT_EQ(Package, C.Package);
    }
  }
}

TEST_F(AssetTest, MountRootsMustBeFolderNamesAndRemountingTheSameFolderChangesNothing) {
  // A root needs a slash at both ends and a name between them; each of these lacks at least one of
  // the three.
  for (const char* Root : {"", "/", "//", "Game/", "/Game"})
    EXPECT_FALSE(FPackageName::RegisterMountPoint(Root, "/tmp"));

  // Equal generations before and after show that neither a repeated mount nor the removal of an
  // unknown root counts as a change.
  const unsigned Before = FPackageName::Generation();
  EXPECT_TRUE(FPackageName::RegisterMountPoint("/Game/", KELVO_TEST_DATA_DIR "/Game"));
  EXPECT_EQ(FPackageName::Generation(), Before) << "same folder, with or without the slash";
  FPackageName::UnregisterMountPoint("/NeverMounted/");
  EXPECT_EQ(FPackageName::Generation(), Before);
}

TEST(AssetPathForms, ShortAndFullObjectPathsNameTheSameObject) {
  struct Case {
    const char* Text;
    const char* Full;
    const char* Package;
    const char* Asset;
  };
  // A path without an object part repeats its last package segment, so /Game/Lights/LightTypeTable
  // gains .LightTypeTable. A path that has one, such as the class path ending in _C, stays as
  // written, and empty text stays empty.
  for (const Case& C : {Case{"/Game/Lights/LightTypeTable", "/Game/Lights/LightTypeTable.LightTypeTable",
                             "/Game/Lights/LightTypeTable", "LightTypeTable"},
                        Case{"/Game/Lights/LightTypeTable.LightTypeTable", "/Game/Lights/LightTypeTable.LightTypeTable",
                             "/Game/Lights/LightTypeTable", "LightTypeTable"},
                        Case{"/Game/Lights/BP_PointLight.BP_PointLight_C", "/Game/Lights/BP_PointLight.BP_PointLight_C",
                             "/Game/Lights/BP_PointLight", "BP_PointLight_C"},
                        Case{"", "", "", ""}}) {
    SCOPED_TRACE(C.Text);
    const FSoftObjectPath Path(C.Text);
    EXPECT_EQ(Path.ToString(), C.Full);
    EXPECT_EQ(Path.GetAssetPathString(), C.Full);
    EXPECT_EQ(Path.GetLongPackageName(), C.Package);
    EXPECT_EQ(Path.GetAssetName(), C.Asset);
    EXPECT_EQ(Path.IsNull(), *C.Text == '\0');
  }
  // Equality ignores case and compares the full form: both spellings here mean object B in package
  // /Game/A/B, while B.C below is another object of that package.
  EXPECT_EQ(FSoftObjectPath("/Game/A/B"), FSoftObjectPath("/game/a/b.B"));
  EXPECT_FALSE(FSoftObjectPath("/Game/A/B") == FSoftObjectPath("/Game/A/B.C"));
  EXPECT_EQ(FSoftObjectPath::FromObject(nullptr), FSoftObjectPath());
}

TEST_F(AssetTest, SoftPointersResolveOnceLoaded) {
  const TSoftObjectPtr<UDataTable> Soft(FSoftObjectPath("/Other/Stuff/Thing"));
  EXPECT_EQ(Soft.ToSoftObjectPath().ToString(), "/Other/Stuff/Thing.Thing");
  // The order matters: ResolveObject and Get look only at what is in memory, so both must be null
  // until LoadSynchronous has run.
  EXPECT_EQ(Soft.ToSoftObjectPath().ResolveObject(), nullptr);
  EXPECT_EQ(Soft.Get(), nullptr) << "not loaded yet";
  UDataTable* Loaded = Soft.LoadSynchronous();
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Soft.Get(), Loaded);
  EXPECT_EQ(FindObject<UDataTable>("/Other/Stuff/Thing.Thing"), Loaded);
  EXPECT_EQ(Loaded->GetPathName(), "/Other/Stuff/Thing.Thing");

  const TSoftObjectPtr<UDataTable> Again(FSoftObjectPath("/Other/Stuff/Thing.Thing"));
  EXPECT_EQ(Again.Get(), Loaded) << "another pointer to the path finds the loaded object";
  // A pointer made from the object equals one made from the short path text.
  EXPECT_EQ(TSoftObjectPtr<UDataTable>(Loaded), Soft);
  EXPECT_EQ(Cast<UDataTable>(FSoftObjectPath("/Other/Stuff/Thing").TryLoad()), Loaded);

  // The asset is in memory by now, so this null comes from the class check and not from a missing
  // file.
  EXPECT_EQ(TSoftObjectPtr<UTestSubTable>(FSoftObjectPath("/Other/Stuff/Thing")).LoadSynchronous(), nullptr)
      << "an asset of another class";
  EXPECT_TRUE(TSoftObjectPtr<UDataTable>().IsNull());
  EXPECT_EQ(TSoftObjectPtr<UDataTable>().LoadSynchronous(), nullptr);
}

TEST(AssetClassPaths, ClassesAreFoundByPathOrNameAndByBase) {
  // A class made in code answers both to its full path and to its bare name.
  UClass* Light = UTestPointLight::StaticClass();
  EXPECT_EQ(LoadClass<UObject>("/Game/Lights/BP_PointLight.BP_PointLight_C"), Light);
  EXPECT_EQ(LoadClass<UObject>("BP_PointLight_C"), Light);
  // The path is known, but the class does not derive from the asked base; null covers that as well
  // as an unknown path.
  EXPECT_EQ(LoadClass<UDataTable>("/Game/Lights/BP_PointLight.BP_PointLight_C"), nullptr) << "not a table class";
  EXPECT_EQ(LoadClass<UDataTable>("/Script/AssetTests.TestSubTable"), UTestSubTable::StaticClass());
  EXPECT_EQ(LoadClass<UObject>("/Game/Lights/BP_Missing.BP_Missing_C"), nullptr);
  EXPECT_EQ(LoadClass<UObject>(""), nullptr);

  const TSoftClassPtr<UObject> Soft("/Game/Lights/BP_PointLight.BP_PointLight_C");
  EXPECT_EQ(Soft.LoadSynchronous(), Light);
  EXPECT_EQ(TSoftClassPtr<UObject>(Light), Soft);
  EXPECT_TRUE(TSoftClassPtr<UObject>().IsNull());
  EXPECT_EQ(TSoftClassPtr<UObject>().Get(), nullptr);
}

TEST_F(AssetTest, ConstructorFindersReportWhatIsMissing) {
  // Starts before the finders so that it sees the failures they log.
  const FScopedLogCapture Log;
  const ConstructorHelpers::FObjectFinder<UDataTable> Found("/Game/Tables/Citrus");
  // Fatal, since the next line dereferences Object.
  ASSERT_TRUE(Found.Succeeded());
  EXPECT_EQ(Found.Object->GetName(), "Citrus");
  const ConstructorHelpers::FObjectFinder<UDataTable> Missing("/Game/Tables/Nothing");
  EXPECT_FALSE(Missing.Succeeded());
  EXPECT_TRUE(Log.Contains("CDO Constructor: Failed to find /Game/Tables/Nothing"));

  EXPECT_TRUE(ConstructorHelpers::FClassFinder<UObject>("/Game/Lights/BP_PointLight.BP_PointLight_C").Succeeded());
  EXPECT_FALSE(ConstructorHelpers::FClassFinder<UObject>("/Game/Lights/BP_Gone.BP_Gone_C").Succeeded());
  EXPECT_TRUE(Log.Contains("CDO Constructor: Failed to find /Game/Lights/BP_Gone.BP_Gone_C"));
}

TEST_F(AssetTest, MalformedOrForeignAssetFilesFailCleanly) {
  // Not only broken files fail: /Game/Tables/Fruit.Other names a good package but an object it
  // does not hold, and a path with .. is refused even where it would lead back to an existing
  // file.
  for (const char* Path :
       {"/Game/Bad/Broken", "/Game/Bad/NoClass", "/Game/Bad/NotObject", "/Game/Bad/Unknown", "/Game/Bad/UnknownStruct",
        "/Game/Bad/RowsNotArray", "/Game/Bad/Dotted.name", "/Game/Bad/Missing", "/Game/Tables/Fruit.Other",
        "/Game/../Game/Tables/Fruit", "/Game/Tables/../../../../etc/passwd", "/etc/passwd", "", "."}) {
    SCOPED_TRACE(Path);
    EXPECT_EQ(StaticLoadObject(nullptr, Path), nullptr);
    EXPECT_EQ(StaticLoadObject(nullptr, Path), nullptr) << "a failed load leaves nothing behind to be found";
  }
  // One table is asked for under a wrong class, the right one and the wrong one again: a failed
  // class check must not spoil a later load, and being in memory must not bypass the check.
  EXPECT_EQ(StaticLoadObject(UTestSubTable::StaticClass(), "/Game/Tables/Citrus"), nullptr) << "not of the asked class";
  EXPECT_NE(LoadObject<UDataTable>("/Game/Tables/Citrus"), nullptr);
  EXPECT_EQ(LoadObject<UTestSubTable>("/Game/Tables/Citrus"), nullptr) << "nor once it is in memory";
}

}  // namespace
