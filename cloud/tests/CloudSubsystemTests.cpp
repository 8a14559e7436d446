/*
 * Checks the folder handling of the cloud subsystem without an S3 server or a running engine. The
 * suite points TMPDIR at a private parent before the first subsystem asks for its folders, and
 * puts the old value back at the end. Each test then works on a bare subsystem object: where
 * downloads go, how render folders are named, when an upload says something in the log, and what
 * Initialize deletes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameInstance.h"

namespace {

// The user's temporary folder is computed once per process, so every test of
// this process shares one private parent folder.
class CloudSubsystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The path is taken before TMPDIR changes below; afterwards temp_directory_path would already
    // return the private folder.
    Parent() = std::filesystem::temp_directory_path() / ("kelvo-cloud-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Parent());
    // The optional stays empty when TMPDIR was not set, which lets the teardown unset it again
    // instead of leaving an empty value.
    if (const char* Previous = std::getenv("TMPDIR")) PreviousTmpDir() = Previous;
    ::setenv("TMPDIR", Parent().c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (PreviousTmpDir()) {
      ::setenv("TMPDIR", PreviousTmpDir()->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // The error_code overload keeps a failed cleanup from throwing out of the teardown.
    std::error_code Ignored;
    std::filesystem::remove_all(Parent(), Ignored);
  }
  static std::optional<std::string>& PreviousTmpDir() {
    static std::optional<std::string> Value;
    return Value;
  }
  static std::filesystem::path& Parent() {
    static std::filesystem::path Path;
    return Path;
  }
  // GoogleTest builds a new fixture for each test, so no test sees the last render folder of
  // another.
  UKelvoCloudSubsystem* Cloud = NewObject<UKelvoCloudSubsystem>();
};

TEST_F(CloudSubsystemTest, TheDownloadFolderIsAwsInTheUsersTemporaryFolder) {
  const FString Download = Cloud->GetCloudDownloadDirectory();
  ASSERT_FALSE(Download.empty());
  EXPECT_TRUE(Download.starts_with(Parent().string())) << Download;
  EXPECT_TRUE(Download.ends_with("/Aws/")) << Download;
}

TEST_F(CloudSubsystemTest, RenderFoldersAreTimestampedAndNeverRepeatTheLastOne) {
  // Five hours east of UTC, so that a UTC stamp would show.
  const std::optional<std::string> PreviousTz =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  ::setenv("TZ", "XYZ-5", 1);
  ::tzset();
  const FString Download = Cloud->GetCloudDownloadDirectory();
  // The clock may tick over while the folder is named, so the stamp is compared with the time
  // before and the time after.
  const FString Before = FDateTime::Now().ToString("%Y.%m.%d-%H.%M.%S");
  const FString First = Cloud->MakeRenderDirectory();
  const FString After = FDateTime::Now().ToString("%Y.%m.%d-%H.%M.%S");
  // The time zone is restored before the first ASSERT below, because a failing ASSERT leaves the
  // test at once and would keep the shifted zone for later tests.
  if (PreviousTz)
    ::setenv("TZ", PreviousTz->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  ASSERT_TRUE(First.starts_with(Download + "Renders/")) << First;
  // 8 is the length of "Renders/".
  const FString Stamp = First.substr(Download.size() + 8);
  ASSERT_EQ(Stamp.size(), 19u) << Stamp;  // 2024.05.01-10.20.30
  // In 2024.05.01-10.20.30, index 4 is the dot after the year, 10 the dash and 13 the dot after
  // the hour.
  EXPECT_EQ(Stamp[4], '.');
  EXPECT_EQ(Stamp[10], '-');
  EXPECT_EQ(Stamp[13], '.');
  EXPECT_TRUE(Stamp == Before || Stamp == After) << Stamp << " is not the local time " << Before;

  const FString Second = Cloud->MakeRenderDirectory();
  EXPECT_NE(Second, First);
  // Within the same second ...10.20.30 is followed by ...10.20.30_1. If the second has changed,
  // the new stamp differs by itself and has no suffix.
  if (Second.starts_with(First)) {
    EXPECT_EQ(Second, First + "_1") << "same second";
  }
  EXPECT_EQ(Cloud->GetLastRenderDirectory(), Second);
}

TEST_F(CloudSubsystemTest, UploadRendersOnlySpeaksForAnExistingFolderAndAUser) {
  // The flags say how far the render folder gets: named, created on disk, filled with one file.
  // The last two fields are the expected log line and the number of files reported as not
  // uploaded.
  struct FCase {
    const char* Label;
    bool bMakeFolder;
    bool bCreateOnDisk;
    bool bWriteRender;
    const char* UserId;
    bool bExpectLine;
    int32 ExpectNotUploaded;
  };
  const FCase Cases[] = {
      {"no folder made", false, false, false, "uid-1", false, 0},
      {"folder never written", true, false, false, "uid-1", false, 0},
      {"no user", true, true, false, "", false, 0},
      // Nobody owns the render: it cannot go up, and says so.
      {"no user, a render", true, true, true, "", true, 1},
      {"written folder and user", true, true, false, "uid-secret", true, 0},
  };
  for (const FCase& Case : Cases) {
    UKelvoCloudSubsystem* Fresh = NewObject<UKelvoCloudSubsystem>();
    if (Case.bMakeFolder) {
      const FString Folder = Fresh->MakeRenderDirectory();
      if (Case.bCreateOnDisk) std::filesystem::create_directories(Folder);
      if (Case.bWriteRender) std::ofstream(Folder + "/Still.png") << "png";
    }
    // Opened only now so that it captures the lines of UploadRenders and none from making the
    // folder.
    FScopedLogCapture Capture;
    Fresh->UploadRenders(Case.UserId);
    bool bLine = false;
    for (const FLogLine& Line : Capture.GetLines()) {
      if (Line.Message.find("render file(s)") != FString::npos) bLine = true;
      EXPECT_EQ(Line.Message.find("uid-secret"), FString::npos) << "the user id stays out of the log";
    }
    EXPECT_EQ(bLine, Case.bExpectLine) << Case.Label;
    // No count can be -1, so this value would show that the callback had not run. It is checked
    // without pumping: with nothing under way the callback has to be called at once.
    int32 NotUploaded = -1;
    Fresh->CallWhenRenderUploadsEnd([&NotUploaded](int32 Count) { NotUploaded = Count; });
    EXPECT_EQ(NotUploaded, Case.ExpectNotUploaded) << Case.Label;
    // The next fresh subsystem may be given the same name within this second, and would then find
    // the Still.png of this case.
    if (Case.bMakeFolder) std::filesystem::remove_all(Fresh->GetLastRenderDirectory());
  }
}

TEST_F(CloudSubsystemTest, InitializeEmptiesTheDownloadFolderOfAnEarlierRun) {
  const FString Download = Cloud->GetCloudDownloadDirectory();
  // Stands for the leftovers of an earlier run; the nested folder makes sure that the removal is
  // recursive.
  std::filesystem::create_directories(Download + "Renders/old");
  FSubsystemCollectionBase Collection;
  Cloud->Initialize(Collection);
  EXPECT_FALSE(FPaths::DirectoryExists(Download));
  EXPECT_TRUE(FPaths::DirectoryExists(Parent().string())) << "only Aws/ goes";
}

}  // namespace
