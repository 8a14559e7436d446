/*
 * Tests the pak downloader, first its choice of the save path alone, then whole downloads from a
 * loopback HTTP server into a temporary folder. The fixture's Download starts an action, collects
 * its reports and pumps the game thread until it succeeds or fails, so the tests read plain
 * results afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "cloud/paks/AsyncPakDownloader.h"
#include "engine/http/tests/HttpTestSupport.h"
#include "engine/http/tests/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using kelvo::test::FLoopbackServer;
using kelvo::test::PumpGameThreadUntil;

using FReport = std::tuple<int32, int64, FString, int64>;

TEST(AsyncPakDownloaderPaths, FolderDestinationsTakeTheUrlsFileName) {
  struct FCase {
    const char* Url;
    const char* SavePath;
    const char* Expected;
  };
  // A save path ending in either kind of slash is a folder and takes the URL's last segment,
  // without query or fragment. The last three rows come back unchanged: "/" alone, a URL with no
  // file name, and one whose last segment is "..".
  const FCase Cases[] = {
      {"http://h/paks/Forest.pak", "/data/Paks/", "/data/Paks/Forest.pak"},
      {"http://h/paks/Forest.pak", "/data/Paks\\", "/data/Paks\\Forest.pak"},
      {"http://h/paks/Forest.pak?sig=abc#x", "/data/", "/data/Forest.pak"},
      {"http://h/paks/Forest.pak", "/data/Mine.pak", "/data/Mine.pak"},
      {"http://h/paks/Forest.pak", "/", "/"},
      {"http://h/paks/", "/data/", "/data/"},
      {"http://h/paks/..", "/data/", "/data/"},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(UAsyncPakDownloader::ResolveSavePath(Case.Url, Case.SavePath), Case.Expected) << Case.Url;
}

class AsyncPakDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kelvo-pakdl-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    Server.Routes().Get("/paks/Forest.pak", [](const httplib::Request&, httplib::Response& Res) {
      Res.set_content(std::string(100000, 'P'), "application/octet-stream");
    });
    Server.Routes().Get("/empty.pak", [](const httplib::Request&, httplib::Response& Res) {
      Res.status = 200;
      Res.set_content("", "application/octet-stream");
    });
    // The refusal carries a body on purpose, so that a downloader ignoring the status would write
    // HTML over the target.
    Server.Routes().Get("/missing.pak", [](const httplib::Request&, httplib::Response& Res) {
      Res.status = 404;
      Res.set_content("<html>not found</html>", "text/html");
    });
    ASSERT_TRUE(Server.Start());
  }
  void TearDown() override {
    Server.Stop();
    fs::remove_all(Dir);
    CollectGarbage();
  }

  // Runs one download to its end. The earlier reports are cleared first, so a test may call this
  // twice and compare only the latest ones. The handlers are bound after DownloadPak returns,
  // which works because the reports arrive while the game thread is pumped.
  UAsyncPakDownloader* Download(const FString& Url, const FString& SavePath) {
    Successes.clear();
    Failures.clear();
    UAsyncPakDownloader* Action = UAsyncPakDownloader::DownloadPak(Url, SavePath);
    Action->OnSuccess.AddLambda(
        [this](int32 A, int64 B, const FString& C, int64 D) { Successes.emplace_back(A, B, C, D); });
    Action->OnFail.AddLambda(
        [this](int32 A, int64 B, const FString& C, int64 D) { Failures.emplace_back(A, B, C, D); });
    Action->OnProgress.AddLambda([this](int32, int64, const FString&, int64 Bytes) { LastProgress = Bytes; });
    EXPECT_TRUE(PumpGameThreadUntil([&] { return !Successes.empty() || !Failures.empty(); }));
    return Action;
  }
  FString Read(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return FString(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  fs::path Dir;
  FLoopbackServer Server;
  std::vector<FReport> Successes;
  std::vector<FReport> Failures;
  // Starts at -1 to tell "no progress reported" from a report of 0 bytes; Download does not reset
  // it.
  int64 LastProgress = -1;
};

TEST_F(AsyncPakDownloaderTest, BodyOfA200IsWrittenIntoTheFolder) {
  // The fixture does not create "Paks", so the download has to make the folder itself.
  UAsyncPakDownloader* Action = Download(Server.Url("/paks/Forest.pak"), Dir.string() + "/Paks/");
  const FString Expected = Dir.string() + "/Paks/Forest.pak";
  EXPECT_EQ(Successes, (std::vector<FReport>{{200, 100000, Expected, 0}}));
  EXPECT_EQ(Read(Expected), std::string(100000, 'P'));
  EXPECT_EQ(LastProgress, 100000);
  // A finished action must not stay rooted, or garbage collection could never free it.
  EXPECT_FALSE(Action->IsRooted());
}

TEST_F(AsyncPakDownloaderTest, SecondDownloadReplacesTheFirst) {
  const fs::path Target = Dir / "Mine.pak";
  std::ofstream(Target) << "old";
  Download(Server.Url("/paks/Forest.pak"), Target.string());
  EXPECT_EQ(Successes.size(), 1u);
  // Appending to the old three bytes would give 100003, so the size shows a real replacement.
  EXPECT_EQ(Read(Target).size(), 100000u);
}

// Both a 404 and an empty 200 must fail with size 0 and no path, and leave the old pack as it was.
TEST_F(AsyncPakDownloaderTest, RefusalsAndEmptyBodiesFailAndKeepTheTarget) {
  const fs::path Target = Dir / "Keep.pak";
  std::ofstream(Target) << "old pack";
  Download(Server.Url("/missing.pak"), Target.string());
  EXPECT_EQ(Failures, (std::vector<FReport>{{404, 0, "", 0}}));
  Download(Server.Url("/empty.pak"), Target.string());
  EXPECT_EQ(Failures, (std::vector<FReport>{{200, 0, "", 0}}));
  EXPECT_EQ(Read(Target), "old pack");
}

TEST_F(AsyncPakDownloaderTest, DeadServerFailsWithoutStatus) {
  // The URL is built while the server still runs; after Stop nothing answers there, so the status
  // stays 0. TearDown then calls Stop a second time.
  const FString Url = Server.Url("/paks/Forest.pak");
  Server.Stop();
  UAsyncPakDownloader* Action = Download(Url, (Dir / "x.pak").string());
  EXPECT_EQ(Failures, (std::vector<FReport>{{0, 0, "", 0}}));
  EXPECT_FALSE(fs::exists(Dir / "x.pak"));
  EXPECT_FALSE(Action->IsRooted());
}

}  // namespace
