/*
 * Builds small packs in a temporary folder and runs them through validation, listing, mounting,
 * asset loading and unmounting. The mount table is shared by the whole process, so the fixture
 * unmounts what a test leaves behind before it deletes the files. A pack is listed by its inner
 * paths without being mounted; once mounted, its files appear below the mount point from its
 * manifest, and its assets are loaded by content path. Where two packs hold the same path, the one
 * mounted last is found first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cloud/paks/PakLoaderLibrary.h"
#include "cloud/paks/tests/PakTestSupport.h"
#include "engine/core/App.h"
#include "engine/core/Paths.h"
#include "engine/framework/JsonAsset.h"
#include "engine/json/JsonValue.h"
#include "engine/pak/PakPlatformFile.h"

// An asset class that packs in these tests hold: a row of data, nothing run.
class UPakTestAsset : public UObject, public IJsonAsset {
  KELVO_CLASS(UPakTestAsset, UObject)
 public:
  // Succeeds only if the JSON has a Colour that can be read as a string; the value is kept so that
  // a test can tell that the file's own data arrived.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext&) override {
    return Json.TryGetStringField("Colour", Colour);
  }
  FString Colour;
};
// The class is registered as "PakTestAsset", without the leading U. The pack's JSON and its
// registry use that same text, so the two must change together.
KELVO_IMPLEMENT_CLASS(UPakTestAsset, "PakTestAsset", "/Script/PakLoaderTests")

namespace {

namespace fs = std::filesystem;

// The fixture does not unregister content roots, so a test that mounts with one has to take it
// back itself.
class PakMountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kelvo-pak-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    FPakPlatformFile::Get().SetCacheFolder((Dir / "cache").string());
  }
  void TearDown() override {
    // Unmounting comes first, while the pack files still exist. The garbage collection at the end
    // follows the unmounting, so assets loaded by one test are not carried on by a mount into the
    // next.
    for (const FString& Pak : UPakLoaderLibrary::GetMountedPakFilenames()) UPakLoaderLibrary::UnmountPakFile(Pak);
    fs::remove_all(Dir);
    CollectGarbage();
  }
  FString MakePak(const FString& Name, const kelvo::test::FPakEntries& Files) {
    return kelvo::test::MakeTestPak(Dir, Name, Files);
  }
  // T_Thing is the one loadable asset, and it is also the one in the registry. The SM_Tree pair
  // holds single letters and serves only the listing checks, where a .uasset and its .uexp must be
  // told apart.
  FString ForestPak() {
    return MakePak("Forest.pak",
                   {{"PakManifest.json", R"({"MountPoint": "Plugins/"})"},
                    {"Forest/AssetRegistry.bin",
                     kelvo::test::MakeTestRegistry({{"/Forest/Things/T_Thing.T_Thing", "PakTestAsset"}})},
                    {"Forest/Content/Things/T_Thing.json", R"({"Class": "PakTestAsset", "Colour": "Moss"})"},
                    {"Forest/Content/Meshes/SM_Tree.uasset", "u"},
                    {"Forest/Content/Meshes/SM_Tree.uexp", "e"}});
  }
  fs::path Dir;
};

TEST_F(PakMountTest, ValidPacksReportTheirSize) {
  const FString Pak = ForestPak();
  int64 Size = -7;
  EXPECT_TRUE(UPakLoaderLibrary::IsValidPakFile(Pak, Size));
  EXPECT_EQ(Size, static_cast<int64>(fs::file_size(Pak)));

  // Three failures follow: no file, a readable archive without a manifest, and bytes that are no
  // archive. Size is not reset between them, so the final check of -7 covers all three.
  Size = -7;
  EXPECT_FALSE(UPakLoaderLibrary::IsValidPakFile((Dir / "missing.pak").string(), Size));
  const FString NoManifest = MakePak("Plain.zip", {{"a.txt", "a"}});
  EXPECT_FALSE(UPakLoaderLibrary::IsValidPakFile(NoManifest, Size));
  std::ofstream(Dir / "junk.pak") << "not a pack";
  EXPECT_FALSE(UPakLoaderLibrary::IsValidPakFile((Dir / "junk.pak").string(), Size));
  EXPECT_EQ(Size, -7);
}

TEST_F(PakMountTest, ListingNeedsNoMount) {
  const FString Pak = ForestPak();
  // The list keeps the order in which the entries were added, Things before Meshes, and leaves out
  // the manifest. The paths carry no mount point.
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Pak, false),
            (std::vector<FString>{"Forest/AssetRegistry.bin", "Forest/Content/Things/T_Thing.json",
                                  "Forest/Content/Meshes/SM_Tree.uasset", "Forest/Content/Meshes/SM_Tree.uexp"}));
  // With true, only the .uasset is listed: the .uexp, the JSON asset and the registry file drop
  // out.
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Pak, true),
            (std::vector<FString>{"Forest/Content/Meshes/SM_Tree.uasset"}));
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());
}

TEST_F(PakMountTest, MountedPackLoadsItsAssetsUntilUnmounted) {
  const FString Pak = ForestPak();
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  EXPECT_EQ(UPakLoaderLibrary::GetMountedPakFilenames(), (std::vector<FString>{Pak}));
  UObject* Thing = UPakLoaderLibrary::GetPakFileObject("/Forest/Things/T_Thing");
  ASSERT_NE(Thing, nullptr);
  EXPECT_EQ(Thing->GetName(), "T_Thing");
  ASSERT_TRUE(Thing->IsA<UPakTestAsset>());
  EXPECT_EQ(static_cast<UPakTestAsset*>(Thing)->Colour, "Moss");
  // A path that the pack does not hold gives null, and so does asking for a class where the path
  // names a data asset.
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject("/Forest/Things/T_Missing"), nullptr);
  EXPECT_EQ(UPakLoaderLibrary::GetPakFileClass("/Forest/Things/T_Thing"), nullptr);
  // Unlike GetFilesInPak, this takes and returns mounted paths, so both start with the manifest's
  // "Plugins/".
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPakDirectory("Plugins/Forest/Content/Meshes", false),
            (std::vector<FString>{"Plugins/Forest/Content/Meshes/SM_Tree.uasset",
                                  "Plugins/Forest/Content/Meshes/SM_Tree.uexp"}));

  EXPECT_TRUE(UPakLoaderLibrary::UnmountPakFile(Pak));
  // A second unmount of the same pack reports false and changes nothing.
  EXPECT_FALSE(UPakLoaderLibrary::UnmountPakFile(Pak));
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());
  UPakLoaderLibrary::UnRegisterMountPoint("/Forest/", "");
}

TEST_F(PakMountTest, PacksWithoutARegistryDoNotMountTheEasyWay) {
  // The second folder holds a registry file whose name differs only in case. It must not count, so
  // the pack has no registry for the easy mount to find.
  const FString Pak = MakePak("Bare.pak", {{"PakManifest.json", R"({"MountPoint": ""})"},
                                           {"Bare/Content/a.json", "{}"},
                                           {"Other/assetregistry.bin", "case differs"}});
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());
  // A plain mount needs no registry, so the same pack is accepted here. In the directory listing,
  // true does not filter by asset type: it returns a .json file one folder below "Bare".
  EXPECT_TRUE(UPakLoaderLibrary::MountPakFile(Pak, ""));
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPakDirectory("Bare", true), (std::vector<FString>{"Bare/Content/a.json"}));
}

TEST_F(PakMountTest, EachPackKeepsItsOwnRoot) {
  const FString Old = MakePak("Old.pak", {{"PakManifest.json", R"({"MountPoint": "Shared/"})"}, {"a.json", "old"}});
  const FString New =
      MakePak("New.pak", {{"PakManifest.json", R"({"MountPoint": "Shared/"})"}, {"a.json", "new"}, {"b.json", "b"}});
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(Old, ""));
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(New, ""));
  // The newest mount comes first. Both packs hold Shared/a.json, yet the merged directory listing
  // names it once.
  EXPECT_EQ(UPakLoaderLibrary::GetMountedPakFilenames(), (std::vector<FString>{New, Old}));
  EXPECT_EQ(UPakLoaderLibrary::GetFilesInPakDirectory("Shared", true),
            (std::vector<FString>{"Shared/a.json", "Shared/b.json"}));
  // With New gone, the shared path must lead to Old's copy. That works only if the two packs'
  // files are kept apart although their mount points are equal.
  ASSERT_TRUE(UPakLoaderLibrary::UnmountPakFile(New));
  const FString Found = FPakPlatformFile::Get().FindFile("Shared/a.json");
  std::ifstream In(Found);
  std::string Text;
  In >> Text;
  EXPECT_EQ(Text, "old");
}

TEST_F(PakMountTest, PacksThatWouldUnpackOutsideTheirFolderAreRefused) {
  // The mount point is checked when the pack is validated, so climbing out with "../" makes the
  // pack itself invalid.
  const FString Escape = MakePak("Escape.pak", {{"PakManifest.json", R"({"MountPoint": "../../"})"}, {"a.json", "x"}});
  int64 Size = 0;
  EXPECT_FALSE(UPakLoaderLibrary::IsValidPakFile(Escape, Size));
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFile(Escape, ""));
  const FString Good = MakePak("Good.pak", {{"PakManifest.json", R"({"MountPoint": ""})"}, {"a.json", "x"}});
  // Good.pak has a harmless manifest, so this refusal comes from the mount point passed by the
  // caller, which is held to the same rule.
  EXPECT_FALSE(UPakLoaderLibrary::MountPakFile(Good, "../up/"));
  EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().empty());
}

TEST_F(PakMountTest, MountOrderFollowsWhereThePackLies) {
  const FString Content = FPaths::ProjectContentDir();
  const FString Project = FApp::GetProjectName();
  // The test creates none of these packs, so the order has to come from the path alone: 4 for a
  // name starting with the project's in the content folder, 3 for another name there, 1 below the
  // saved folder and 0 elsewhere.
  EXPECT_EQ(UPakLoaderLibrary::GetAutomaticMountOrder(Content + "Paks/" + Project + "-Forest.pak"), 4u);
  EXPECT_EQ(UPakLoaderLibrary::GetAutomaticMountOrder(Content + "Paks/Other.pak"), 3u);
  EXPECT_EQ(UPakLoaderLibrary::GetAutomaticMountOrder(FPaths::ProjectSavedDir() + "x.pak"), 1u);
  EXPECT_EQ(UPakLoaderLibrary::GetAutomaticMountOrder("/elsewhere/x.pak"), 0u);
  EXPECT_EQ(UPakLoaderLibrary::GetShortName("/Forest/Materials/M_Red"), "M_Red");
  // A name without a slash is returned whole.
  EXPECT_EQ(UPakLoaderLibrary::GetShortName("M_Red"), "M_Red");
}

}  // namespace
