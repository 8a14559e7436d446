/*
 * Exercises render uploads against a local S3 server: which object keys appear, what the uploader
 * reports and when the subsystem is idle again. A fixture test makes a render folder through the
 * cloud subsystem, subscribes to OnNewRenderUploads, calls UploadRenders and, where files are
 * sent, pumps the game thread until no upload is active. The subscription has to come first,
 * because the tests expect the announcement before UploadRenders returns. The last test uses no
 * server and checks only the key that an uploader builds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/storage/AwsRenderUploader.h"
#include "cloud/storage/tests/StorageTestEnvironment.h"
#include "engine/s3/testing/S3FailureServer.h"

namespace {

using kelvo::test::FStorageTestEnvironment;

class RenderUploadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Env.IsReady()) << Env.Problem(); }

  // A render folder of the cloud machine with files in it (and a sub-folder).
  FString MakeRenders(const std::vector<const char*>& Files) {
    const FString Folder = Env.Cloud()->MakeRenderDirectory();
    // Creating "sub" also creates the render folder above it, without which the streams below
    // could not open their files.
    std::filesystem::create_directories(std::filesystem::path(Folder) / "sub");
    // Each file holds its own name, so a stored object can be matched to its source. The temporary
    // stream closes at the end of the statement, so the bytes are on disk before an upload starts.
    for (const char* File : Files) std::ofstream(std::filesystem::path(Folder) / File) << "png of " << File;
    std::ofstream(std::filesystem::path(Folder) / "sub" / "nested.png") << "nested";
    return Folder;
  }

  FStorageTestEnvironment Env;
};

TEST_F(RenderUploadTest, EveryTopLevelFileGoesUnderTheUsersRendersPrefix) {
  const FString Folder = MakeRenders({"Still_0001.png", "Still_0002.png"});
  const FString Leaf = std::filesystem::path(Folder).filename().string();
  // A leaf such as 2024.05.01-10.20.30 splits at its first dash into the date 2024.05.01 and the
  // time 10.20.30; a suffix such as _1 stays with the time.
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
  // This is the key nested.png would have if sub-folders were flattened into the upload, so its
  // absence shows that only the top level is sent.
  EXPECT_FALSE(Env.Server().Get(kelvo::test::kUserDataBucket,
                                "Users/uid-ada/Renders/" + Date + "/" + Time + "_nested.png", Nested));
}

TEST_F(RenderUploadTest, FailedPutsAreReportedAndTheUploadStillEnds) {
  kelvo::test::FS3FailureServer Double;
  ASSERT_TRUE(Double.Start());
  // Must happen before UploadRenders so that the puts of this upload reach the failing server.
  Env.SetEndpoint(Double.Endpoint());
  MakeRenders({"a.png", "b.png"});
  UAwsRenderUploader* Announced = nullptr;
  Env.Cloud()->OnNewRenderUploads.AddLambda([&Announced](UAwsRenderUploader* Uploader) { Announced = Uploader; });
  Env.Cloud()->UploadRenders("uid-ada");
  ASSERT_NE(Announced, nullptr);
  ASSERT_TRUE(FStorageTestEnvironment::Pump([&] { return !Env.Cloud()->HasActiveRenderUploads(); }));
  EXPECT_EQ(Announced->GetFailedFiles().size(), 2u);
  // Two files and two requests: a failed put is not tried again.
  EXPECT_EQ(Double.Requests(), 2);
}

TEST_F(RenderUploadTest, AnEmptyFolderCompletesAtOnceAndNothingHappensWithoutAUserOrFolder) {
  int Announced = 0;
  Env.Cloud()->OnNewRenderUploads.AddLambda([&Announced](UAwsRenderUploader*) { ++Announced; });
  Env.Cloud()->UploadRenders("uid-ada");  // no render folder yet
  const FString Folder = MakeRenders({});
  // Leaves the render folder in place but empty, so the next call can fail only for lack of a
  // user.
  std::filesystem::remove_all(std::filesystem::path(Folder) / "sub");
  Env.Cloud()->UploadRenders("");
  EXPECT_EQ(Announced, 0);
  Env.Cloud()->UploadRenders("uid-ada");
  EXPECT_EQ(Announced, 1);
  // Checked without pumping: with no files to send, the upload is announced and already over when
  // UploadRenders returns.
  EXPECT_FALSE(Env.Cloud()->HasActiveRenderUploads());
}

TEST(RenderKeyTest, KeysFollowTheFoldersDateAndTime) {
  const std::filesystem::path Root =
      std::filesystem::temp_directory_path() / ("kelvo-render-keys-" + std::to_string(::getpid()));
  struct FCase {
    const char* Leaf;
    const char* Key;
  };
  // Without a dash both date and time come out empty: the date folder drops out of the key and
  // only the underscore stays before the file name.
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
    // Still_0001.png is never written, so the key has to come from the path alone.
    EXPECT_EQ(Uploader->BuildPutObjectRequest((Folder / "Still_0001.png").string()).key, Case.Key) << Case.Leaf;
  }
  std::filesystem::remove_all(Root);
}

}  // namespace
