// A mounted pack's assets are listed from its registry file: what the file
// says is what the asset registry knows, a malformed file lists nothing, and
// the content can merge a further registry file by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "cloud/paks/PakLoaderLibrary.h"
#include "cloud/paks/tests/PakTestSupport.h"
#include "engine/core/Paths.h"
#include "engine/framework/AssetRegistry.h"
#include "engine/framework/PackageName.h"
#include "engine/pak/PakMount.h"
#include "engine/pak/PakPlatformFile.h"

namespace {

namespace fs = std::filesystem;

// Only the yes or no of the lookup matters here; the data it fills in is dropped.
bool IsListed(const FString& ObjectPath) {
  FAssetData Data;
  return IAssetRegistry::Get().GetAssetByObjectPath(ObjectPath, Data);
}

// Besides the mounts, this fixture swaps the process-wide project folder for one inside its own
// temporary folder. That gives a test files on both sides of the project boundary, and the
// previous folder is put back afterwards.
class PakRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kelvo-pak-registry-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "Project");
    PreviousProjectDir = FPaths::ProjectDir();
    // The separator is added by hand because path::string() gives none for this path.
    FPaths::SetProjectDir((Dir / "Project").string() + "/");
    FPakPlatformFile::Get().SetCacheFolder((Dir / "cache").string());
  }
  void TearDown() override {
    for (const FString& Pak : UPakLoaderLibrary::GetMountedPakFilenames()) UPakLoaderLibrary::UnmountPakFile(Pak);
    // All three roots are taken back whichever test ran. A test that uses a new root has to add it
    // here, or its registration stays for later tests.
    for (const char* Root : {"/Grove/", "/Meadow/", "/Dune/"}) FPackageName::UnregisterMountPoint(Root);
    FPaths::SetProjectDir(PreviousProjectDir);
    fs::remove_all(Dir);
  }
  // Two materials in the pack; the registry lists what it is given.
  FString GrovePak(const FString& Name, const FString& Root, const FString& Registry) {
    // The registry is passed as raw text, so a test can put in a malformed one. Both materials are
    // packed regardless of what that text says.
    return kelvo::test::MakeTestPak(Dir, Name,
                                    {{"PakManifest.json", R"({"MountPoint": "Plugins/"})"},
                                     {Root + "/AssetRegistry.bin", Registry},
                                     {Root + "/Content/M_Bark.json", R"({"Class": "Material"})"},
                                     {Root + "/Content/M_Leaf.json", R"({"Class": "Material"})"}});
  }
  fs::path Dir;
  FString PreviousProjectDir;
};

TEST_F(PakRegistryTest, APackListsWhatItsRegistrySays) {
  const FString Pak =
      GrovePak("Grove.pak", "Grove", kelvo::test::MakeTestRegistry({{"/Grove/M_Bark.M_Bark", "Material"}}));
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  FAssetData Bark;
  // The registry file holds "/Grove/M_Bark.M_Bark", while the lookup gives only the package path;
  // the two must name the same asset.
  ASSERT_TRUE(IAssetRegistry::Get().GetAssetByObjectPath("/Grove/M_Bark", Bark));
  EXPECT_EQ(Bark.AssetClass, FName("Material"));
  EXPECT_EQ(Bark.PackageName, FName("/Grove/M_Bark"));
  const std::vector<FAssetData> Materials = IAssetRegistry::Get().GetAssetsByClass("Material");
  EXPECT_TRUE(std::any_of(Materials.begin(), Materials.end(),
                          [](const FAssetData& A) { return A.ObjectPath == FSoftObjectPath("/Grove/M_Bark"); }));
  // Not in the registry: not listed, though it loads by its path.
  EXPECT_FALSE(IsListed("/Grove/M_Leaf"));
  EXPECT_NE(UPakLoaderLibrary::GetPakFileMaterial("/Grove/M_Leaf"), nullptr);
}

TEST_F(PakRegistryTest, AMalformedRegistryListsNothingAndTheMountStands) {
  // An error in one entry rejects the whole file. The last two cases carry a valid M_Bark entry
  // beside a bad one, and it must not be listed either.
  const struct {
    const char* What;
    FString Registry;
  } Cases[] = {
      {"not JSON", "registry"},
      {"no version", R"({"Assets": []})"},
      {"another version", R"({"AssetRegistryVersion": 2, "Assets": []})"},
      {"assets not a list", R"({"AssetRegistryVersion": 1, "Assets": {}})"},
      {"an entry without a class",
       R"({"AssetRegistryVersion": 1, "Assets": [{"ObjectPath": "/Meadow/M_Bark.M_Bark"}]})"},
      {"a path that climbs",
       R"({"AssetRegistryVersion": 1, "Assets": [{"ObjectPath": "/Meadow/../M_Bark.M_Bark", "Class": "Material"}]})"},
      {"an object named unlike its package",
       R"({"AssetRegistryVersion": 1, "Assets": [{"ObjectPath": "/Meadow/M_Bark.M_Leaf", "Class": "Material"}]})"},
      {"one good entry beside a bad one", R"({"AssetRegistryVersion": 1, "Assets": [
          {"ObjectPath": "/Meadow/M_Bark.M_Bark", "Class": "Material"}, {"ObjectPath": 3, "Class": "Material"}]})"},
      {"an asset of another pack's root",
       kelvo::test::MakeTestRegistry({{"/Meadow/M_Bark.M_Bark", "Material"}, {"/Game/M_Bark.M_Bark", "Material"}})},
  };
  int Index = 0;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The running index gives each case its own pack file, Meadow0.pak, Meadow1.pak and so on,
    // while the content root stays /Meadow/ for all of them.
    const FString Pak = GrovePak("Meadow" + std::to_string(Index++) + ".pak", "Meadow", Case.Registry);
    // The lower-level mount is called because its outcome carries the registry error apart from
    // the result. MountPakFileEasy returns only a bool and could not show that the mount stood
    // while the registry failed.
    const FPakMountOutcome Outcome = MountPakWithContentRoot(Pak, 0, "");
    EXPECT_EQ(Outcome.Result, EPakMountResult::Mounted);
    EXPECT_FALSE(Outcome.RegistryError.empty());
    EXPECT_FALSE(IsListed("/Meadow/M_Bark"));
    EXPECT_FALSE(IsListed("/Game/M_Bark"));
    // Each pack is unmounted before the next is built, so a case starts without the previous one's
    // mount on the same root.
    UPakLoaderLibrary::UnmountPakFile(Pak);
  }
  // The library's own mount reports success as well.
  const FString Pak = GrovePak("MeadowLast.pak", "Meadow", "{");
  EXPECT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Pak));
  EXPECT_FALSE(IsListed("/Meadow/M_Bark"));
}

TEST_F(PakRegistryTest, TheContentMergesAFurtherRegistryByName) {
  // A pack mounted without its root: its registry is not read until asked for.
  const FString Pak =
      GrovePak("Dune.pak", "Dune", kelvo::test::MakeTestRegistry({{"/Dune/M_Leaf.M_Leaf", "Material"}}));
  // The pack's files are reachable after this mount, but its assets are not yet listed, which the
  // check below confirms before the merge.
  ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(Pak, ""));
  EXPECT_FALSE(IsListed("/Dune/M_Leaf"));
  // The path is a mounted one: the manifest's "Plugins/" followed by the entry's path in the pack.
  UPakLoaderLibrary::LoadPakAssetRegistryFile("Plugins/Dune/AssetRegistry.bin");
  EXPECT_TRUE(IsListed("/Dune/M_Leaf"));

  // A registry file in the project's folders; one outside them or missing is ignored.
  const fs::path Inside = Dir / "Project" / "Extra.bin";
  // This file lies beside the project folder, not in it. Its content is well formed, so only its
  // location can keep M_Outside from being listed.
  const fs::path Outside = Dir / "Outside.bin";
  std::ofstream(Inside) << kelvo::test::MakeTestRegistry({{"/Dune/M_Bark.M_Bark", "Material"}});
  std::ofstream(Outside) << kelvo::test::MakeTestRegistry({{"/Dune/M_Outside.M_Outside", "Material"}});
  // The two ignored files are loaded before the good one, so listing M_Bark also shows that they
  // do not stop a later merge.
  UPakLoaderLibrary::LoadPakAssetRegistryFile(Outside.string());
  UPakLoaderLibrary::LoadPakAssetRegistryFile((Dir / "Project" / "Missing.bin").string());
  UPakLoaderLibrary::LoadPakAssetRegistryFile(Inside.string());
  EXPECT_TRUE(IsListed("/Dune/M_Bark"));
  EXPECT_FALSE(IsListed("/Dune/M_Outside"));
}

}  // namespace
