/*
 * Tests the way of a cloud machine's renders into the user-data bucket. Most tests name a render
 * folder through the subsystem, fill it, call UploadRenders and pump until no upload is active;
 * the uploader is caught through OnNewRenderUploads. Others drive an uploader directly with Setup
 * and StartUpload, or only build its request. The order matters: UploadRenders takes the last
 * folder that MakeRenderDirectory named.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/storage/AwsRenderUploader.h"
#include "cloud/storage/KelvoCloudSubsystem.h"
#include "cloud/storage/tests/StorageTestEnvironment.h"
#include "engine/core/Paths.h"
#include "engine/s3/testing/S3FailureServer.h"

namespace {

using kelvo::test::FStorageTestEnvironment;

class RenderUploadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Env.IsReady()) << Env.Problem(); }

  // A render folder of the cloud machine with files in it (and a sub-folder).
  FString MakeRenders(const std::vector<const char*>& Files) {
    // MakeRenderDirectory only chooses the name and remembers it for the next UploadRenders, so
    // the folder has to be created here. Each top-level file holds its own name, which lets a test
    // tell which file an object came from.
    const FString Folder = Env.Cloud()->MakeRenderDirectory();
    std::filesystem::create_directories(std::filesystem::path(Folder) / "sub");
    for (const char* File : Files) std::ofstream(std::filesystem::path(Folder) / File) << "png of " << File;
    std::ofstream(std::filesystem::path(Folder) / "sub" / "nested.png") << "nested";
    return Folder;
  }

  FStorageTestEnvironment Env;
};

TEST_F(RenderUploadTest, EveryTopLevelFileGoesUnderTheUsersRendersPrefix) {
  const FString Folder = MakeRenders({"Still_0001.png", "Still_0002.png"});
  // For a folder 2024.05.01-10.20.30 the split at the first '-' gives the date 2024.05.01 and the
  // time 10.20.30. A "_1" suffix would stay in the time.
  const FString Leaf = std::filesystem::path(Folder).filename().string();
  const FString Date = Leaf.substr(0, Leaf.find('-'));
  const FString Time = Leaf.substr(Leaf.find('-') + 1);
  UAwsRenderUploader* Announced = nullptr;
  Env.Cloud()->OnNewRenderUploads.AddLambda([&Announced](UAwsRenderUploader* Uploader) { Announced = Uploader; });

  Env.Cloud()->UploadRenders("uid-ada");
  ASSERT_NE(Announced, nullptr);
  EXPECT_EQ(Announced->GetTimePrefix(), Time);
  EXPECT_EQ(Announced->GetUploadFiles().size(), 2u);
  ASSERT_TRUE(FStorageTestEnvironment::Pump([&] { return !Env.Cloud()->HasActiveRenderUploads(); }));
  EXPECT_TRUE(Announced->bUploadComplete);
  EXPECT_TRUE(Announced->GetFailedFiles().empty());
  for (const char* File : {"Still_0001.png", "Still_0002.png"}) {
    FString Stored;
    EXPECT_TRUE(Env.Server().Get(kelvo::test::kUserDataBucket,
                                 "Users/uid-ada/Renders/" + Date + "/" + Time + "_" + File, Stored))
        << File;
    EXPECT_EQ(Stored, FString("png of ") + File);
  }
  FString Nested;
  EXPECT_FALSE(Env.Server().Get(kelvo::test::kUserDataBucket,
                                "Users/uid-ada/Renders/" + Date + "/" + Time + "_nested.png", Nested));
}

TEST_F(RenderUploadTest, FailedPutsAreReportedAndTheUploadStillEnds) {
  kelvo::test::FS3FailureServer Double;
  ASSERT_TRUE(Double.Start());
  Env.SetEndpoint(Double.Endpoint());
  MakeRenders({"a.png", "b.png"});
  UAwsRenderUploader* Announced = nullptr;
  Env.Cloud()->OnNewRenderUploads.AddLambda([&Announced](UAwsRenderUploader* Uploader) { Announced = Uploader; });
  Env.Cloud()->UploadRenders("uid-ada");
  ASSERT_NE(Announced, nullptr);
  ASSERT_TRUE(FStorageTestEnvironment::Pump([&] { return !Env.Cloud()->HasActiveRenderUploads(); }));
  EXPECT_EQ(Announced->GetFailedFiles().size(), 2u);
  // One request per file: a failed put is not sent again.
  EXPECT_EQ(Double.Requests(), 2);
}

TEST_F(RenderUploadTest, AnEmptyFolderCompletesAtOnceAndNothingHappensWithoutAUserOrFolder) {
  int Announced = 0;
  Env.Cloud()->OnNewRenderUploads.AddLambda([&Announced](UAwsRenderUploader*) { ++Announced; });
  Env.Cloud()->UploadRenders("uid-ada");  // no render folder yet
  const FString Folder = MakeRenders({});
  // MakeRenders always adds the sub-folder; without it the folder is really empty.
  std::filesystem::remove_all(std::filesystem::path(Folder) / "sub");
  Env.Cloud()->UploadRenders("");
  EXPECT_EQ(Announced, 0);
  Env.Cloud()->UploadRenders("uid-ada");
  EXPECT_EQ(Announced, 1);
  // Checked without pumping: with nothing to send, the upload has started and ended before
  // UploadRenders returns.
  EXPECT_FALSE(Env.Cloud()->HasActiveRenderUploads());
}

TEST_F(RenderUploadTest, AUserIdThatIsNotOnePlainNameSendsNothingAndCountsEveryRender) {
  // A double that counts requests: none may reach it.
  kelvo::test::FS3FailureServer Double;
  ASSERT_TRUE(Double.Start());
  Env.SetEndpoint(Double.Endpoint());
  // Each id breaks at least one rule for a plain name: a separator, a dot name, a drive-like colon
  // or a control character.
  for (const char* UserId : {"../../victim", "a/b", "..", ".", "/abs", "uid/", "a\\b", "c:d", "line\nbreak"}) {
    UKelvoCloudSubsystem* Cloud = Env.Cloud();
    const FString Folder = MakeRenders({"Still_0001.png", "Still_0002.png"});
    int32 Before = -1;
    // Nothing is uploading, so the callback runs at once, while the local it captures is alive.
    // The count is read before and after, because renders refused for earlier ids may already be
    // in it.
    Cloud->CallWhenRenderUploadsEnd([&Before](int32 Count) { Before = Count; });
    int Announced = 0;
    Cloud->OnNewRenderUploads.AddLambda([&Announced](UAwsRenderUploader*) { ++Announced; });
    Cloud->UploadRenders(UserId);
    EXPECT_EQ(Announced, 0) << UserId;
    int32 After = -1;
    Cloud->CallWhenRenderUploadsEnd([&After](int32 Count) { After = Count; });
    EXPECT_EQ(After - Before, 2) << UserId;
    // The lambda refers to this pass's Announced, so it must be gone before a later pass could
    // broadcast.
    Cloud->OnNewRenderUploads.Clear();
    std::filesystem::remove_all(Folder);
  }
  EXPECT_EQ(Double.Requests(), 0);

  // The uploader refuses such an id on its own too: it sets nothing up.
  const FString Folder = MakeRenders({"Still_0001.png"});
  UAwsRenderUploader* Uploader = NewObject<UAwsRenderUploader>();
  Uploader->Setup("../../victim", Folder);
  EXPECT_TRUE(Uploader->GetUploadFiles().empty());
  EXPECT_TRUE(Uploader->GetKeyPrefix().empty());
}

TEST_F(RenderUploadTest, AFileOrFolderNameThatIsNotPlainIsNotSentButTheOthersAre) {
  // Only the parent is wanted: the cases need fixed leaf names, which MakeRenderDirectory would
  // not give.
  const FString Renders = FPaths::GetPath(Env.Cloud()->MakeRenderDirectory());
  struct FCase {
    const char* Leaf;
    const char* File;
    bool bSent;
  };
  const FCase Cases[] = {
      {"2024.05.01-10.20.30", "ok.png", true},
      {"2024.05.01-10.20.31", "back\\slash.png", false},
      {"2024.05.01-10.20.32", "tab\tname.png", false},
      {"..-10.20.33", "ok.png", false},
  };
  // In the last case the file name is plain, but the date part is ".." and would become a segment
  // of the key.
  for (const FCase& Case : Cases) {
    const std::filesystem::path Folder = std::filesystem::path(Renders) / Case.Leaf;
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / Case.File) << "png";
    UAwsRenderUploader* Uploader = NewObject<UAwsRenderUploader>(Env.Cloud());
    Uploader->Setup("uid-ada", Folder.string());
    // Setup still lists the file whose name or folder is refused. The refusal shows only after
    // StartUpload, as a failed file, and the upload must complete all the same.
    ASSERT_EQ(Uploader->GetUploadFiles().size(), 1u) << Case.Leaf;
    Uploader->StartUpload();
    ASSERT_TRUE(FStorageTestEnvironment::Pump([Uploader] { return Uploader->bUploadComplete; })) << Case.Leaf;
    EXPECT_EQ(Uploader->GetFailedFiles().empty(), Case.bSent) << Case.Leaf << " " << Case.File;
    const FString Leaf = Case.Leaf;
    FString Stored;
    EXPECT_EQ(Env.Server().Get(kelvo::test::kUserDataBucket,
                               "Users/uid-ada/Renders/" + Leaf.substr(0, Leaf.find('-')) + "/" +
                                   Leaf.substr(Leaf.find('-') + 1) + "_" + Case.File,
                               Stored),
              Case.bSent)
        << Case.Leaf << " " << Case.File;
  }
}

// Only builds requests and sends none, so it needs neither the fixture nor a server. Without a '-'
// in the folder name, date and time are both empty: "nodash" gives "Renders/" followed directly by
// "_" and the file name.
TEST(RenderKeyTest, KeysFollowTheFoldersDateAndTime) {
  const std::filesystem::path Root =
      std::filesystem::temp_directory_path() / ("kelvo-render-keys-" + std::to_string(::getpid()));
  struct FCase {
    const char* Leaf;
    const char* Key;
  };
  const FCase Cases[] = {
      {"2024.05.01-10.20.30", "Users/abc/Renders/2024.05.01/10.20.30_Still_0001.png"},
      {"2024.05.01-10.20.30_1", "Users/abc/Renders/2024.05.01/10.20.30_1_Still_0001.png"},
      {"nodash", "Users/abc/Renders/_Still_0001.png"},
  };
  for (const FCase& Case : Cases) {
    const std::filesystem::path Folder = Root / Case.Leaf;
    std::filesystem::create_directories(Folder);
    UAwsRenderUploader* Uploader = NewObject<UAwsRenderUploader>();
    Uploader->Setup("abc", Folder.string());
    // The file is never created; the key comes from the path and from what Setup took from the
    // folder.
    EXPECT_EQ(Uploader->BuildPutObjectRequest((Folder / "Still_0001.png").string()).key, Case.Key) << Case.Leaf;
  }
  std::filesystem::remove_all(Root);
}

}  // namespace
