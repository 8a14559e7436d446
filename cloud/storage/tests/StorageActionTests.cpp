/*
 * Drives the cloud listing, download and uninstall actions from the outside, against a local S3
 * server where one is needed. The tests share a pattern: create the action, bind lambdas that
 * record into locals, call Activate, then pump the game thread until a final callback has run.
 * Lambdas must be bound before Activate, because some failures are reported while it is still
 * running; those are checked without pumping. The fixture holds the environment, and the last test
 * needs none, as it checks a plain text conversion.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/storage/CloudModelListAsyncAction.h"
#include "cloud/storage/CloudPluginActions.h"
#include "cloud/storage/tests/StorageTestEnvironment.h"
#include "engine/core/Paths.h"

namespace {

using kelvo::test::FStorageTestEnvironment;
using kelvo::test::kContentBucket;
using kelvo::test::kUserDataBucket;

// Collects what one action reports. Completed and Failed keep the text of the final callback,
// while the two flags tell that it ran at all, since its text may be empty.
struct FEvents {
  std::vector<FString> Folders, Models, Found, Progress;
  FString Completed, Failed;
  bool bCompleted = false, bFailed = false;
};

class StorageActionTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs against a server that did
  // not start. gtest builds a new fixture for each test, hence a new Env as well.
  void SetUp() override { ASSERT_TRUE(Env.IsReady()) << Env.Problem(); }

  // Runs one model listing to its end and returns what it reported. Context may be null, which is
  // how the missing-world failure is provoked.
  FEvents List(const FString& Prefix, const FString& Delimiter, const FString& Extensions, UObject* Context,
               const FString& UserId = "u") {
    FEvents Events;
    UCloudModelListAsyncAction* Action =
        UCloudModelListAsyncAction::GetCloudModelList(Context, UserId, Prefix, Delimiter, Extensions);
    Action->FoundFolder.AddLambda([&Events](FString Name) { Events.Folders.push_back(Name); });
    Action->FoundModel.AddLambda([&Events](FString Name) { Events.Models.push_back(Name); });
    Action->Complete.AddLambda([&Events](FString) { Events.bCompleted = true; });
    Action->Failure.AddLambda([&Events](FString Why) {
      Events.bFailed = true;
      Events.Failed = Why;
    });
    Action->Activate();
    // The lambdas refer to the local Events, so the pump has to see the final callback before this
    // function returns. EXPECT is used because gtest's ASSERT macros do not compile in a function
    // that returns a value.
    EXPECT_TRUE(FStorageTestEnvironment::Pump([&Events] { return Events.bCompleted || Events.bFailed; }));
    return Events;
  }

  FStorageTestEnvironment Env;
};

TEST_F(StorageActionTest, TheModelListReportsFoldersAndSupportedModels) {
  for (const char* Key : {"Users/u/Models/Sedan.GLB", "Users/u/Models/chair.gltf", "Users/u/Models/readme",
                          "Users/u/Models/notes.txt", "Users/u/Models/trailing.", "Users/u/Models/Cars/Coupe.glb",
                          "Users/u/Models/Cars/old/Van.fbx", "Users/v/Models/other.glb"})
    ASSERT_TRUE(Env.Server().Put(kUserDataBucket, Key, "m"));
  // The list ends in a semicolon, so a plain split would also yield an empty extension. "readme"
  // and "trailing." are stored to show that files without an extension do not match it.
  const FString Extensions = ".gltf;.glb;.fbx;";

  const FEvents Root = List("", "/", Extensions, Env.GameInstance());
  EXPECT_TRUE(Root.bCompleted) << Root.Failed;
  EXPECT_EQ(Root.Folders, (std::vector<FString>{"Cars"}));
  // The extension test ignores case, as "Sedan.GLB" matches ".glb", but names keep their spelling.
  // The order is that of the bytes: 'S' sorts before 'c'.
  EXPECT_EQ(Root.Models, (std::vector<FString>{"Sedan.GLB", "chair.gltf"}));

  // The prefix works without a trailing slash. Folders come back as the bare last part ("old"),
  // models as the path below the user's Models folder ("Cars/Coupe.glb").
  const FEvents Cars = List("Cars", "/", Extensions, Env.GameInstance());
  EXPECT_EQ(Cars.Folders, (std::vector<FString>{"old"}));
  EXPECT_EQ(Cars.Models, (std::vector<FString>{"Cars/Coupe.glb"}));

  // An empty delimiter makes the listing recursive: no folders are reported, and the file two
  // levels down is found. Coupe.glb is left out by the extension filter alone.
  const FEvents Deep = List("Cars/", "", ".fbx;", Env.GameInstance());
  EXPECT_TRUE(Deep.Folders.empty());
  EXPECT_EQ(Deep.Models, (std::vector<FString>{"Cars/old/Van.fbx"}));
}

TEST_F(StorageActionTest, TheModelListRefusesAUserIdOrFolderThatLeavesTheUsersModels) {
  // Belongs to another user. Both "u/../v" as the user id and "../../v/Models" as the prefix would
  // lead to it if the path were resolved: Users/u/Models/../../v/Models is Users/v/Models.
  ASSERT_TRUE(Env.Server().Put(kUserDataBucket, "Users/v/Models/other.glb", "m"));
  struct FCase {
    const char* UserId;
    const char* Prefix;
  };
  const FCase Cases[] = {{"../v", ""},  {"u/../v", ""}, {"a/b", ""}, {"", ""}, {"u", "../../v/Models"},
                         {"u", "/abs"}, {"u", "a//b"},  {"u", ".."}};
  for (const FCase& Case : Cases) {
    const FEvents Events = List(Case.Prefix, "/", ".glb;", Env.GameInstance(), Case.UserId);
    EXPECT_TRUE(Events.bFailed) << Case.UserId << " " << Case.Prefix;
    // Checked apart from the failure flag, since a listing could report a foreign model first and
    // fail afterwards.
    EXPECT_TRUE(Events.Models.empty()) << Case.UserId << " " << Case.Prefix;
  }
}

TEST_F(StorageActionTest, ListingsFailWithoutAWorldContextOrAReachableService) {
  const FEvents NoContext = List("", "/", ".glb;", nullptr);
  EXPECT_TRUE(NoContext.bFailed);
  EXPECT_EQ(NoContext.Failed, "UCloudModelListAsyncAction::Activate - Invalid S3client");

  // Nothing is expected to listen on this loopback port, so the connection itself fails. The
  // setting stays in force for the rest of the test, which is why the null-context case comes
  // first.
  Env.SetEndpoint("http://127.0.0.1:1");
  const FEvents Dead = List("", "/", ".glb;", Env.GameInstance());
  EXPECT_TRUE(Dead.bFailed);
  EXPECT_TRUE(Dead.Failed.starts_with("Failed to list objects in bucket: user-data With Error Message: "))
      << Dead.Failed;

  FEvents Packs;
  UGetCloudPluginsAsyncActions* Action = UGetCloudPluginsAsyncActions::GetCloudPluginsList(nullptr);
  Action->Failure.AddLambda([&Packs](FString Why) { Packs.Failed = Why; });
  // No pump follows: with a null context the failure has to be broadcast inside Activate.
  Action->Activate();
  EXPECT_EQ(Packs.Failed, "UGetCloudPluginsAsyncActions::Activate() - Failed to get World");
}

TEST_F(StorageActionTest, ContentPacksAreListedDownloadedWithProgressAndUninstalled) {
  // The process id keeps test processes that run side by side out of each other's project folder.
  const std::filesystem::path Project =
      std::filesystem::temp_directory_path() / ("kelvo-project-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Project);
  FPaths::SetProjectDir(Project.string() + "/");
  // Two mebibytes (2097152 bytes), a size checked again on disk after the download. Hidden.pak
  // below lies outside the 2022.2_PAKS/General folder and must not be listed.
  ASSERT_TRUE(Env.Server().Put(kContentBucket, "dlc/2022.2_PAKS/General/Studio.pak", FString(2 * 1024 * 1024, 's')));
  ASSERT_TRUE(Env.Server().Put(kContentBucket, "dlc/2022.2_PAKS/General/Extra/Lights.pak", "l"));
  ASSERT_TRUE(Env.Server().Put(kContentBucket, "dlc/other/Hidden.pak", "h"));

  FEvents Listed;
  UGetCloudPluginsAsyncActions* List = UGetCloudPluginsAsyncActions::GetCloudPluginsList(Env.GameInstance());
  List->FoundDlc.AddLambda([&Listed](FString Name) { Listed.Found.push_back(Name); });
  List->Complete.AddLambda([&Listed](FString Text) {
    Listed.bCompleted = true;
    Listed.Completed = Text;
  });
  List->Failure.AddLambda([&Listed](FString) { Listed.bFailed = true; });
  List->Activate();
  ASSERT_TRUE(FStorageTestEnvironment::Pump([&] { return Listed.bCompleted || Listed.bFailed; }));
  EXPECT_EQ(Listed.Completed, "Completed Listing Dlcs");
  // Names are relative to the General folder and sorted by key, so Extra/Lights.pak comes first
  // although it was stored second.
  EXPECT_EQ(Listed.Found, (std::vector<FString>{"Extra/Lights.pak", "Studio.pak"}));

  FEvents Got;
  UPluginDownloadAsyncAction* Download =
      UPluginDownloadAsyncAction::DownloadCloudPlugin(Env.GameInstance(), "Studio.pak");
  Download->DownloadProgress.AddLambda([&Got](FString Text) { Got.Progress.push_back(Text); });
  Download->Success.AddLambda([&Got](FString Text) {
    Got.bCompleted = true;
    Got.Completed = Text;
  });
  Download->Failure.AddLambda([&Got](FString) { Got.bFailed = true; });
  Download->Activate();
  // The subsystem must hold the running download's handler from Activate on, and must have let go
  // of it once the final callback has run. Checking before the pump matters, because the list is
  // expected to be empty again afterwards.
  ASSERT_EQ(Env.Cloud()->DlcHandlerList.size(), 1u);
  ASSERT_TRUE(FStorageTestEnvironment::Pump([&] { return Got.bCompleted || Got.bFailed; }));
  EXPECT_EQ(Got.Completed, "Success");
  EXPECT_TRUE(Env.Cloud()->DlcHandlerList.empty());
  ASSERT_FALSE(Got.Progress.empty());
  const std::filesystem::path Pak = Project / "Content" / "Paks" / "Studio.pak";
  EXPECT_EQ(std::filesystem::file_size(Pak), 2u * 1024 * 1024);

  // Outcome is read straight after Activate, so this action has to report synchronously. Both
  // callbacks write to the same string, as their texts tell success from failure.
  auto Uninstall = [](const FString& Name) {
    FString Outcome;
    UUninstallPluginAsyncAction* Action = UUninstallPluginAsyncAction::UninstallPluginAsyncAction(Name);
    Action->Success.AddLambda([&Outcome](FString Text) { Outcome = Text; });
    Action->Failure.AddLambda([&Outcome](FString Text) { Outcome = Text; });
    Action->Activate();
    return Outcome;
  };
  const std::filesystem::path Outside = Project / "Outside.pak";
  std::ofstream(Outside) << "keep";
  // The path begins with the Paks folder as text but resolves to Project/Outside.pak. A comparison
  // of prefixes without resolving ".." would let the file be deleted, hence the check below that
  // it still exists.
  EXPECT_EQ(Uninstall((Project / "Content" / "Paks" / ".." / ".." / "Outside.pak").string()), "Delete failed.");
  EXPECT_EQ(Uninstall(""), "Delete failed.");
  EXPECT_EQ(Uninstall("Missing.pak"), "Delete failed.");
  EXPECT_TRUE(std::filesystem::exists(Outside));
  EXPECT_EQ(Uninstall(Pak.string()), "Delete successful.");
  EXPECT_FALSE(std::filesystem::exists(Pak));
  std::filesystem::remove_all(Project);
}

TEST_F(StorageActionTest, APackThatDoesNotArriveIsNoSuccess) {
  // One name is absent from the bucket, the other climbs out of the pack folder. Both must end in
  // Failure, with no Success beside it.
  for (const char* Name : {"Missing.pak", "../../escape.pak"}) {
    FEvents Got;
    UPluginDownloadAsyncAction* Download = UPluginDownloadAsyncAction::DownloadCloudPlugin(Env.GameInstance(), Name);
    Download->Success.AddLambda([&Got](FString) { Got.bCompleted = true; });
    Download->Failure.AddLambda([&Got](FString) { Got.bFailed = true; });
    Download->Activate();
    ASSERT_TRUE(FStorageTestEnvironment::Pump([&] { return Got.bCompleted || Got.bFailed; })) << Name;
    EXPECT_TRUE(Got.bFailed) << Name;
    EXPECT_FALSE(Got.bCompleted) << Name;
  }
  // Failed downloads must release their handlers too, or the list would grow with each failed
  // attempt.
  EXPECT_TRUE(Env.Cloud()->DlcHandlerList.empty());
}

// Trailing zeros go, but one digit stays after the point: a half reads "0.5" and a whole "1.0".
// Longer fractions stop at six digits, as one third shows.
TEST(PluginProgressTextTest, ProgressIsDecimalTextWithAtLeastOneFractionalDigit) {
  EXPECT_EQ(UPluginDownloadAsyncAction::ProgressText(0.0f), "0.0");
  EXPECT_EQ(UPluginDownloadAsyncAction::ProgressText(0.5f), "0.5");
  EXPECT_EQ(UPluginDownloadAsyncAction::ProgressText(1.0f), "1.0");
  EXPECT_EQ(UPluginDownloadAsyncAction::ProgressText(0.25f), "0.25");
  EXPECT_EQ(UPluginDownloadAsyncAction::ProgressText(1.0f / 3.0f), "0.333333");
}

}  // namespace
