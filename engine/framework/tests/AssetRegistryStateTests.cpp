// Registry files: what is written reads back, anything malformed is refused
// whole, and merged assets join the scanned ones while a folder marked
// unscanned is known only through them.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Paths.h"
#include "engine/framework/AssetRegistry.h"
#include "engine/framework/AssetRegistryState.h"
#include "engine/framework/tests/AssetTestFixture.h"

namespace {

// Fills in only the path and the class. The package and asset names stay unset here, so the ones a
// test sees after a read were worked out from the path.
FAssetData Asset(const FString& Path, const FString& Class) {
  FAssetData Data;
  Data.ObjectPath = FSoftObjectPath(Path);
  Data.AssetClass = FName(Class);
  return Data;
}

// Asks the process-wide registry, so the answer depends on the mounted folders and on whatever has
// been merged before. The path may leave out the object name.
bool IsListed(const FString& Path) {
  FAssetData Data;
  return IAssetRegistry::Get().GetAssetByObjectPath(Path, Data);
}

TEST(AssetRegistryStateTest, WrittenStatesReadBack) {
  FAssetRegistryState State;
  // One path in full and one without its object name: the second reads back below as
  // /Forest/PluginInfo.PluginInfo.
  State.Assets = {Asset("/Forest/Maps/Forest.Forest", "World"),
                  Asset("/Forest/PluginInfo", "/Script/KELVO.PluginInfo")};
  const kelvo::TExpected<FAssetRegistryState> Read = FAssetRegistryState::Deserialize(State.Serialize());
  // An assertion rather than an expectation, because the lines below reach into the value; the
  // size check guards the indexing in the same way.
  ASSERT_TRUE(Read) << Read.Error().Message;
  ASSERT_EQ(Read->Assets.size(), 2u);
  EXPECT_EQ(Read->Assets[0].ObjectPath.ToString(), "/Forest/Maps/Forest.Forest");
  EXPECT_EQ(Read->Assets[0].PackageName, FName("/Forest/Maps/Forest"));
  EXPECT_EQ(Read->Assets[0].AssetName, FName("Forest"));
  EXPECT_EQ(Read->Assets[1].ObjectPath.ToString(), "/Forest/PluginInfo.PluginInfo");
  EXPECT_EQ(Read->Assets[1].AssetClass, FName("/Script/KELVO.PluginInfo"));
  EXPECT_TRUE(Read->IsUnderRoot("/Forest/"));
  EXPECT_FALSE(Read->IsUnderRoot("/Grove/"));
  // An empty list is a valid state, unlike the file further down that has no Assets key at all.
  EXPECT_TRUE(FAssetRegistryState::Deserialize(R"({"AssetRegistryVersion": 1, "Assets": []})"));
}

TEST(AssetRegistryStateTest, MalformedFilesAreRefusedWhole) {
  // Builds a file that is well formed apart from the path or class under test, so a refusal can be
  // put down to that one value. Both go in unescaped: the doubled backslash in the control
  // character case reaches the parser as a JSON escape and becomes the character only once parsed.
  const auto Entry = [](const std::string& Path, const std::string& Class) {
    return R"({"AssetRegistryVersion": 1, "Assets": [{"ObjectPath": ")" + Path + R"(", "Class": ")" + Class + R"("}]})";
  };
  const struct {
    const char* What;
    // A std::string and not a C string, since the binary case starts with a zero byte and needs
    // its explicit length of 3 to keep its bytes.
    std::string Bytes;
  } Cases[] = {
      {"empty", ""},
      {"binary", std::string("\x00\x01\x02", 3)},
      {"a list", "[]"},
      {"truncated", R"({"AssetRegistryVersion": 1, "Assets": [)"},
      {"no version", R"({"Assets": []})"},
      {"version as text", R"({"AssetRegistryVersion": "1", "Assets": []})"},
      {"no assets", R"({"AssetRegistryVersion": 1})"},
      {"an entry that is a string", R"({"AssetRegistryVersion": 1, "Assets": ["/A/B.B"]})"},
      {"no object name", Entry("/Forest/Thing", "World")},
      {"two dots", Entry("/Forest/Thing.Thing.Thing", "World")},
      {"relative package", Entry("Forest/Thing.Thing", "World")},
      {"climbing package", Entry("/Forest/../Thing.Thing", "World")},
      {"empty segment", Entry("/Forest//Thing.Thing", "World")},
      {"object unlike package", Entry("/Forest/Thing.Other", "World")},
      {"control character", Entry("/Forest/Th\\u0001ing.Th\\u0001ing", "World")},
      {"empty class", Entry("/Forest/Thing.Thing", "")},
      {"no class", Entry("/Forest/Thing.Thing", "None")},
      {"huge class", Entry("/Forest/Thing.Thing", std::string(600, 'C'))},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const kelvo::TExpected<FAssetRegistryState> Read = FAssetRegistryState::Deserialize(Case.Bytes);
    // Stops at the first case that is accepted, as there would be no error to read on the next
    // line; the trace above names the case.
    ASSERT_FALSE(Read);
    EXPECT_FALSE(Read.Error().Message.empty());
  }
  EXPECT_FALSE(FAssetRegistryState::Deserialize(std::string(FAssetRegistryState::MaxBytes + 1, ' ')));
}

TEST_F(AssetTest, MergedAssetsJoinTheScannedOnesAndUnscannedFoldersStayUnscanned) {
  IAssetRegistry& Registry = IAssetRegistry::Get();
  ASSERT_TRUE(IsListed("/Other/Stuff/Thing"));
  const unsigned Before = Registry.MergeGeneration();
  FAssetRegistryState State;
  // The fixture mounts only /Game/ and /Other/, so nothing but the merge can make this path known.
  // The entry stays in the shared registry when the test ends.
  State.Assets = {Asset("/Merged/Tables/Listed.Listed", "DataTable")};
  Registry.AppendState(State);
  // Only growth is checked, not the size of the step.
  EXPECT_GT(Registry.MergeGeneration(), Before);
  EXPECT_TRUE(IsListed("/Merged/Tables/Listed"));
  const std::vector<FAssetData> Tables = Registry.GetAssetsByClass("DataTable");
  EXPECT_TRUE(std::any_of(Tables.begin(), Tables.end(), [](const FAssetData& A) {
    return A.ObjectPath.ToString() == "/Merged/Tables/Listed.Listed";
  }));
  // Merging again replaces the entry instead of listing it twice.
  State.Assets = {Asset("/Merged/Tables/Listed.Listed", "World")};
  Registry.AppendState(State);
  const std::vector<FAssetData> All = Registry.GetAllAssets();
  EXPECT_EQ(
      std::count_if(All.begin(), All.end(),
                    [](const FAssetData& A) { return A.ObjectPath.ToString() == "/Merged/Tables/Listed.Listed"; }),
      1);
  // The class changed from DataTable to World, so finding the entry here shows that the later
  // merge won. Taking the last element relies on merged assets following the scanned ones.
  EXPECT_TRUE(Registry.GetAssetsByClass("World").back().ObjectPath == FSoftObjectPath("/Merged/Tables/Listed"));

  // The folder above the mounted one: /Other/ is mounted on its Content subfolder, so the mark has
  // to reach down to what lies below it.
  const FString Other = FPaths::ConvertRelativePathToFull(KELVO_TEST_DATA_DIR "/Other/");
  Registry.AddUnscannedFolder(Other);
  EXPECT_FALSE(IsListed("/Other/Stuff/Thing"));
  EXPECT_TRUE(IsListed("/Game/Tables/Fruit"));
  // Lifts the mark again, which also keeps it from hiding /Other/ from tests that run later in
  // this process.
  Registry.RemoveUnscannedFolder(Other);
  EXPECT_TRUE(IsListed("/Other/Stuff/Thing"));
}

}  // namespace
