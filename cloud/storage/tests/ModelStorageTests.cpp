/*
 * Runs the model downloader and the colourway upload against a storage server that belongs to the
 * test environment. Replies arrive through the game-thread queue, so a test starts the work and
 * then pumps until a condition holds. Checks made without pumping show what happens inside the
 * call itself. The results are compared in three places: the reported states, the files on disk
 * and the objects on the server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/storage/AwsAsyncColorwayUpload.h"
#include "cloud/storage/AwsModelDownloader.h"
#include "cloud/storage/tests/StorageTestEnvironment.h"
#include "engine/framework/GameThreadQueue.h"
#include "session/services/ModelFileGatherer.h"

namespace {

using kelvo::test::FStorageTestEnvironment;
using kelvo::test::kUserDataBucket;

// Names what a model needs as the importers would, including a hostile name.
class FListedGatherer : public IModelFileGatherer {
 public:
  // Only ".gltf" models get names, so the ".glb" keys used below stand for a model without
  // companions. Both lists pair a name that belongs to the model with one that points outside its
  // folder.
  void GatherModelFiles(const FString& ModelFile, std::vector<FString>& Referenced,
                        std::vector<FString>& Images) const override {
    Referenced.clear();
    Images.clear();
    if (!ModelFile.ends_with(".gltf")) return;
    Referenced = {"chair.bin", "../../../escape.bin"};
    Images = {"tex/wood.png", "/etc/evil.png"};
  }
};

// A file that cannot be opened reads as an empty string, so a match with non-empty content also
// shows that the file exists.
FString ReadFile(const std::filesystem::path& Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::stringstream Buffer;
  Buffer << Stream.rdbuf();
  return Buffer.str();
}

class ModelStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without its environment.
    ASSERT_TRUE(Env.IsReady()) << Env.Problem();
    Env.Cloud()->SetModelFileGatherer(std::make_shared<FListedGatherer>());
  }

  // The listener is bound before the start so that INPROGRESS is recorded too. It holds States by
  // reference, so the caller's vector has to outlive the downloader's last report.
  UAwsModelDownloader* Download(const FString& Key, std::vector<EModelDownloadState>& States) {
    UAwsModelDownloader* Downloader = NewObject<UAwsModelDownloader>(Env.GameInstance());
    Downloader->DownloadStateChange.AddLambda([&States](EModelDownloadState State) { States.push_back(State); });
    Downloader->InitDownloader("u", Key);
    Downloader->StartDownload();
    EXPECT_TRUE(FStorageTestEnvironment::Pump(
        [Downloader] { return Downloader->GetDownloadState() != EModelDownloadState::INPROGRESS; }));
    return Downloader;
  }

  // The framework builds a new fixture for each test, so each one starts with its own environment
  // object.
  FStorageTestEnvironment Env;
};

TEST_F(ModelStorageTest, AModelArrivesWithItsCompanionsColourwaysAndImagesInTheirFolders) {
  for (const auto& [Key, Content] :
       std::vector<std::pair<FString, FString>>{{"Users/u/Models/chairs/chair.gltf", "{}"},
                                                {"Users/u/Models/chairs/chair.bin", "bin"},
                                                {"Users/u/Models/chairs/chair.colorways", "colourways"},
                                                {"Users/u/Models/chairs/tex/wood.png", "wood"}})
    ASSERT_TRUE(Env.Server().Put(kUserDataBucket, Key, Content));

  std::vector<EModelDownloadState> States;
  // The key is relative to the user's model folder: "chairs/chair.gltf" of user "u" is the object
  // "Users/u/Models/chairs/chair.gltf".
  UAwsModelDownloader* Downloader = Download("chairs/chair.gltf", States);
  // Comparing the whole list also shows that each state is reported exactly once and in this
  // order.
  EXPECT_EQ(States, (std::vector<EModelDownloadState>{EModelDownloadState::INPROGRESS, EModelDownloadState::COMPLETE}));
  const std::filesystem::path Model = Downloader->GetModelSaveLocation();
  EXPECT_TRUE(Model.string().ends_with("Aws/u/Models/chairs/chair.gltf")) << Model;
  const std::filesystem::path Folder = Model.parent_path();
  EXPECT_EQ(ReadFile(Model), "{}");
  EXPECT_EQ(ReadFile(Folder / "chair.bin"), "bin");
  // The gatherer does not name this file, so the downloader has to ask for it by itself.
  EXPECT_EQ(ReadFile(Folder / "chair.colorways"), "colourways");
  EXPECT_EQ(ReadFile(Folder / "tex" / "wood.png"), "wood");
  const std::filesystem::path Aws = Env.Cloud()->GetCloudDownloadDirectory();
  EXPECT_FALSE(std::filesystem::exists(Aws.parent_path() / "escape.bin"));
  // The model lies in Aws/u/Models/chairs, so the three steps up in "../../../escape.bin" would
  // end here.
  EXPECT_FALSE(std::filesystem::exists(Aws / "escape.bin"));
  EXPECT_FALSE(std::filesystem::exists(Aws / "u" / "escape.bin"));

  // A second downloader of the key finds the file without a download.
  UAwsModelDownloader* Again = NewObject<UAwsModelDownloader>(Env.GameInstance());
  int Events = 0;
  Again->DownloadStateChange.AddLambda([&Events](EModelDownloadState) { ++Events; });
  Again->InitDownloader("u", "chairs/chair.gltf");
  // InitDownloader alone gets here, since StartDownload is not called; the zero events below show
  // that the state is set without a report.
  EXPECT_EQ(Again->GetDownloadState(), EModelDownloadState::COMPLETE);
  EXPECT_EQ(Again->GetModelSaveLocation(), Model.string());
  EXPECT_EQ(Events, 0);
  // Keys are matched with their letter case.
  Again->InitDownloader("u", "chairs/CHAIR.gltf");
  EXPECT_EQ(Again->GetDownloadState(), EModelDownloadState::NOTSTARTED);

  // The edited colourway file goes back under the key it came from.
  std::ofstream(Folder / "chair.colorways") << "edited";
  bool bComplete = false;
  UAwsAsyncColorwayUpload* Upload =
      UAwsAsyncColorwayUpload::UploadColorway(Env.GameInstance(), "u", (Folder / "chair.colorways").string());
  Upload->Complete.AddLambda([&bComplete] { bComplete = true; });
  Upload->Activate();
  ASSERT_TRUE(FStorageTestEnvironment::Pump([&bComplete] { return bComplete; }));
  // Complete only tells that the action has ended; whether the file went up has to be asked
  // separately.
  EXPECT_TRUE(Upload->WasUploaded());
  FString Stored;
  ASSERT_TRUE(Env.Server().Get(kUserDataBucket, "Users/u/Models/chairs/chair.colorways", Stored));
  EXPECT_EQ(Stored, "edited");
}

TEST_F(ModelStorageTest, AModelThatDoesNotArriveDoesNotEndComplete) {
  std::vector<EModelDownloadState> States;
  // Nothing was put under this key, so the request fails and the state goes back to NOTSTARTED.
  UAwsModelDownloader* Downloader = Download("missing/none.glb", States);
  EXPECT_EQ(States,
            (std::vector<EModelDownloadState>{EModelDownloadState::INPROGRESS, EModelDownloadState::NOTSTARTED}));
  // The subsystem has to forget a failed key as well, or it would still count as downloading.
  EXPECT_EQ(Env.Cloud()->GetDownloadingModel("missing/none.glb"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Downloader->GetModelSaveLocation()));
}

TEST_F(ModelStorageTest, HostileModelKeysAndUserIdsAreNeverFetched) {
  // The keys climb out at once, start at the root, climb out after an ordinary segment, or are
  // empty.
  for (const char* Key : {"../../escape.glb", "/etc/passwd", "a/../../b.glb", ""}) {
    UAwsModelDownloader* Downloader = NewObject<UAwsModelDownloader>(Env.GameInstance());
    int Events = 0;
    Downloader->DownloadStateChange.AddLambda([&Events](EModelDownloadState) { ++Events; });
    Downloader->InitDownloader("u", Key);
    Downloader->StartDownload();
    EXPECT_EQ(Downloader->GetDownloadState(), EModelDownloadState::NOTSTARTED) << Key;
    // Zero events mean that the key is refused before INPROGRESS, not after a failed request.
    EXPECT_EQ(Events, 0) << Key;
  }
  UAwsModelDownloader* Downloader = NewObject<UAwsModelDownloader>(Env.GameInstance());
  // Here the key is fine and only the user id climbs, so the id has to be checked on its own.
  Downloader->InitDownloader("../u", "chair.glb");
  Downloader->StartDownload();
  EXPECT_EQ(Downloader->GetDownloadState(), EModelDownloadState::NOTSTARTED);
}

TEST_F(ModelStorageTest, StoppingADownloadReleasesItAndForgetsTheKey) {
  ASSERT_TRUE(Env.Server().Put(kUserDataBucket, "Users/u/Models/stop.glb", "glb"));
  UAwsModelDownloader* Downloader = NewObject<UAwsModelDownloader>(Env.GameInstance());
  std::vector<EModelDownloadState> States;
  Downloader->DownloadStateChange.AddLambda([&States](EModelDownloadState State) { States.push_back(State); });
  Downloader->InitDownloader("u", "stop.glb");
  Downloader->StartDownload();
  // The downloader is registered under its key as soon as StartDownload returns, before any reply
  // is handled.
  EXPECT_EQ(Env.Cloud()->GetDownloadingModel("stop.glb"), Downloader);
  Downloader->StopDownload();
  // Nothing is pumped between the stop and this check, so StopDownload has to report the change
  // itself.
  EXPECT_EQ(States,
            (std::vector<EModelDownloadState>{EModelDownloadState::INPROGRESS, EModelDownloadState::NOTSTARTED}));
  EXPECT_EQ(Env.Cloud()->GetDownloadingModel("stop.glb"), nullptr);
  // The late reply is ignored.
  FStorageTestEnvironment::Pump([] { return FGameThreadQueue::Get().Num() == 0; });
  EXPECT_EQ(Downloader->GetDownloadState(), EModelDownloadState::NOTSTARTED);
}

TEST_F(ModelStorageTest, ColourwayFilesOutsideTheModelFolderAreRefused) {
  const FString Models = Env.Cloud()->GetCloudDownloadDirectory() + "u/Models";
  std::filesystem::create_directories(Models);
  const std::filesystem::path Outside = std::filesystem::path(Env.Cloud()->GetCloudDownloadDirectory()) / "x.colorways";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // uploads below look at it.
  std::ofstream(Outside) << "x";
  // This action is never activated; it serves only to ask which key a local path maps to.
  UAwsAsyncColorwayUpload* Probe = UAwsAsyncColorwayUpload::UploadColorway(Env.GameInstance(), "u", "");
  EXPECT_EQ(Probe->ColorwayKey(Models + "/chair.colorways"), "Users/u/Models/chair.colorways");
  // The ".." is resolved before the path is judged. No "sub" folder is created, so the answer does
  // not depend on its being there.
  EXPECT_EQ(Probe->ColorwayKey(Models + "/sub/../chairs/c.colorways"), "Users/u/Models/chairs/c.colorways");
  EXPECT_EQ(Probe->ColorwayKey(Models + "/../x.colorways"), "");
  // "ModelsOther" begins with the same text as "Models" but is a sibling folder, so comparing bare
  // prefixes would wrongly accept it.
  EXPECT_EQ(Probe->ColorwayKey(Models + "Other/x.colorways"), "");
  EXPECT_EQ(Probe->ColorwayKey("/etc/passwd"), "");

  // The first file does exist, so it is refused for its place and not for being missing; the
  // second is an empty path.
  for (const FString& File : {Outside.string(), FString()}) {
    bool bComplete = false;
    UAwsAsyncColorwayUpload* Upload = UAwsAsyncColorwayUpload::UploadColorway(Env.GameInstance(), "u", File);
    Upload->Complete.AddLambda([&bComplete] { bComplete = true; });
    Upload->Activate();
    // Checked without pumping: a refused upload has to fire Complete inside Activate, so that a
    // caller waiting for it is not left hanging.
    EXPECT_TRUE(bComplete) << File;
    EXPECT_FALSE(Upload->WasUploaded()) << File;
  }
}

}  // namespace
