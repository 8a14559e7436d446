/*
 * Checks downloads of the transfer manager from three sides: the status of the handle, the
 * callbacks that a recording configuration has collected, and the files that are left on disk.
 * Each test starts its own server or failing double, makes a manager through the fixture and pumps
 * the game thread's queue until the target's counter rises. Until the queue is pumped no
 * completion is expected, so a test can look at, cancel or orphan a transfer that is still under
 * way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/s3/TransferManagerObject.h"
#include "engine/s3/testing/S3FailureServer.h"
#include "engine/s3/testing/S3ServerProcess.h"
#include "engine/s3/tests/S3TestSupport.h"
#include "engine/s3/tests/S3TestTarget.h"

namespace {

using kelvo::test::FS3FailureServer;
using kelvo::test::FS3ServerProcess;
using kelvo::test::MakeTestClient;
using kelvo::test::PumpUntil;

// Records what the transfer manager reported.
class URecordingConfig : public UTransferManagerConfiguration {
  KELVO_CLASS(URecordingConfig, UTransferManagerConfiguration)
 public:
  // The callbacks come on the game thread, the same one that pumps the queue and reads these
  // records, so they need no lock.
  void OnErrorCallback(FConstTransferHandle, ES3Error Error) override { Errors.push_back(Error); }
  void OnTransferInitiatedCallback(FConstTransferHandle) override { ++Initiated; }
  void OnTransferStatusUpdatedCallback(FConstTransferHandle Handle) override { Statuses.push_back(Handle.Status); }
  void OnDownloadProgressCallback(FConstTransferHandle Handle) override { Progress.push_back(Handle.BytesTransferred); }

  int Initiated = 0;
  std::vector<ETransferStatus> Statuses;
  std::vector<uint64> Progress;
  std::vector<ES3Error> Errors;
};
KELVO_IMPLEMENT_CLASS(URecordingConfig, "RecordingConfig", "/Script/S3Tests")

class TransferManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("kelvo-transfer-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left. The folder is not made again
    // here: creating it is part of what DownloadFile has to do.
    std::filesystem::remove_all(Folder);
    Target = NewObject<US3TestTarget>();
    Config = NewObject<URecordingConfig>();
  }
  void TearDown() override {
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  UTransferManagerObject* Manager(US3ClientObject* Client) {
    // The client has to be in the configuration before the manager is created, or the result is
    // null.
    Config->s3Client = Client;
    return UTransferManagerObject::CreateTransferManagerObject(Config);
  }
  std::size_t FilesIn(const std::filesystem::path& Path) const {
    // A folder that was never made counts as empty; directory_iterator would throw on it. Entries
    // of subfolders are not counted.
    if (!std::filesystem::exists(Path)) return 0;
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(Path), std::filesystem::directory_iterator()));
  }
  FLatentActionInfo Latent() const { return FLatentActionInfo(0, 452, "OnDone", Target); }

  std::filesystem::path Folder;
  US3TestTarget* Target = nullptr;
  URecordingConfig* Config = nullptr;
};

TEST_F(TransferManagerTest, ADownloadReportsProgressAndEndsWithTheWholeFileInPlace) {
  FS3ServerProcess Server({"content"});
  ASSERT_TRUE(Server.IsRunning()) << Server.GetError();
  // 3 * 1,048,576 + 17 = 3,145,745 bytes, so the object does not end on a round block size and a
  // lost tail would show in the sizes.
  const FString Bytes(3 * 1024 * 1024 + 17, 'p');
  ASSERT_TRUE(Server.Put("content", "dlc/2022.2_PAKS/General/Pack.pak", Bytes));
  UTransferManagerObject* Transfers =
      Manager(MakeTestClient(Server.Endpoint(), FS3ServerProcess::AccessKeyId, Server.SecretKey()));
  ASSERT_NE(Transfers, nullptr);
  const FString Local = (Folder / "Paks" / "Pack.pak").string();
  UTransferHandle* Handle =
      Transfers->DownloadFile(Target, "content", "dlc/2022.2_PAKS/General/Pack.pak", Local, {}, Latent());
  ASSERT_NE(Handle, nullptr);
  // Read before the queue is pumped for the first time, while the end of the transfer cannot have
  // been handled yet.
  EXPECT_EQ(Handle->GetStatus(), ETransferStatus::IN_PROGRESS);
  ASSERT_TRUE(PumpUntil([this] { return Target->Calls > 0; }));
  EXPECT_EQ(Handle->GetStatus(), ETransferStatus::COMPLETED);
  EXPECT_EQ(Handle->GetBytesTransferred(), Bytes.size());
  EXPECT_EQ(Handle->GetBytesTotalSize(), Bytes.size());
  EXPECT_EQ(std::filesystem::file_size(Local), Bytes.size());
  EXPECT_EQ(FilesIn(Folder / "Paks"), 1u) << "no partial file is left beside it";
  EXPECT_EQ(Config->Initiated, 1);
  EXPECT_FALSE(Config->Progress.empty());
  // Equal neighbours pass: progress may repeat a value but must never go back.
  EXPECT_TRUE(std::is_sorted(Config->Progress.begin(), Config->Progress.end()));
  EXPECT_EQ(Config->Statuses.back(), ETransferStatus::COMPLETED);
  EXPECT_TRUE(Config->Errors.empty());
}

TEST_F(TransferManagerTest, AMissingObjectFailsWithoutAFile) {
  FS3ServerProcess Server({"content"});
  ASSERT_TRUE(Server.IsRunning()) << Server.GetError();
  UTransferManagerObject* Transfers =
      Manager(MakeTestClient(Server.Endpoint(), FS3ServerProcess::AccessKeyId, Server.SecretKey()));
  UTransferHandle* Handle =
      Transfers->DownloadFile(Target, "content", "dlc/none.pak", (Folder / "none.pak").string(), {}, Latent());
  ASSERT_TRUE(PumpUntil([this] { return Target->Calls > 0; }));
  EXPECT_EQ(Handle->GetStatus(), ETransferStatus::FAILED);
  EXPECT_EQ(FilesIn(Folder), 0u);
  // Fatal, because the next line reads the first element; it also shows that one failure is
  // reported once and not again at the end.
  ASSERT_EQ(Config->Errors.size(), 1u);
  EXPECT_EQ(Config->Errors[0], ES3Error::NO_SUCH_KEY);
}

TEST_F(TransferManagerTest, ATypedCompletionRunsItsMethodAndSkipsADeadTarget) {
  FS3ServerProcess Server({"content"});
  ASSERT_TRUE(Server.IsRunning()) << Server.GetError();
  ASSERT_TRUE(Server.Put("content", "dlc/typed.pak", "typed pak"));
  UTransferManagerObject* Transfers =
      Manager(MakeTestClient(Server.Endpoint(), FS3ServerProcess::AccessKeyId, Server.SecretKey()));
  ASSERT_NE(Transfers, nullptr);

  // The dead target's download still ends in place; only its completion is skipped.
  US3TestTarget* Doomed = NewObject<US3TestTarget>();
  UTransferHandle* Orphan =
      Transfers->DownloadFile(Doomed, "content", "dlc/typed.pak", (Folder / "orphan.pak").string(), {},
                              FS3Completion::Of(Doomed, &US3TestTarget::OnTyped));
  ASSERT_NE(Orphan, nullptr);
  // The target dies after the start and before the queue is pumped, so the completion can only
  // find it dead.
  Doomed->MarkAsGarbage();
  CollectGarbage();

  UTransferHandle* Handle = Transfers->DownloadFile(Target, "content", "dlc/typed.pak", (Folder / "typed.pak").string(),
                                                    {}, FS3Completion::Of(Target, &US3TestTarget::OnTyped));
  ASSERT_NE(Handle, nullptr);
  ASSERT_TRUE(PumpUntil([this] { return Target->TypedCalls > 0; }));
  // The typed completion must not reach the named function too.
  EXPECT_EQ(Target->Calls, 0);
  EXPECT_EQ(Handle->GetStatus(), ETransferStatus::COMPLETED);
  // "typed pak" is 5 + 1 + 3 = 9 bytes.
  EXPECT_EQ(std::filesystem::file_size(Folder / "typed.pak"), 9u);
  // No completion will announce the orphan's end, so the test polls for its file. The final name
  // appears only with the move into place, so a file found here is a whole one.
  EXPECT_TRUE(PumpUntil([this] { return std::filesystem::exists(Folder / "orphan.pak"); }));
}

TEST_F(TransferManagerTest, CancelledAndBrokenTransfersLeaveNothingBehind) {
  FS3FailureServer Double;
  ASSERT_TRUE(Double.Start());
  // A stall limit of 30 s keeps the timeout out of the way: the stalled transfer has to end by its
  // cancellation.
  UTransferManagerObject* Transfers =
      Manager(MakeTestClient(Double.Endpoint(), "AKIAKELVOTESTKEY0001", FString(40, 's'), 30000));
  struct FCase {
    FS3FailureServer::EMode Mode;
    bool bCancel;
    ETransferStatus Expected;
  };
  // The cases share one target path, so a file left by one of them would also be counted in the
  // next.
  const FCase Cases[] = {
      {FS3FailureServer::EMode::Stall, true, ETransferStatus::CANCELED},
      {FS3FailureServer::EMode::TruncatedBody, false, ETransferStatus::FAILED},
      {FS3FailureServer::EMode::InternalError, false, ETransferStatus::FAILED},
  };
  for (const FCase& Case : Cases) {
    Double.SetMode(Case.Mode);
    Target->Calls = 0;
    // The count runs on across the cases, so the wait below needs the value from before this
    // request.
    const int Before = Double.Requests();
    UTransferHandle* Handle =
        Transfers->DownloadFile(Target, "content", "dlc/x.pak", (Folder / "x.pak").string(), {}, Latent());
    if (Case.bCancel) {
      // Waits until the double has received the request, so that Cancel meets a transfer in flight
      // and not one still queued.
      ASSERT_TRUE(PumpUntil([&] { return Double.Requests() > Before; }));
      Handle->Cancel();
    }
    ASSERT_TRUE(PumpUntil([this] { return Target->Calls > 0; })) << static_cast<int>(Case.Mode);
    EXPECT_EQ(Handle->GetStatus(), Case.Expected) << LexToString(Handle->GetStatus());
    // Covers the temporary file as well, since that is written in the same folder as the target.
    EXPECT_EQ(FilesIn(Folder), 0u) << static_cast<int>(Case.Mode);
  }
}

TEST(TransferManagerCreateTest, NoConfigurationOrClientMakesNoManager) {
  EXPECT_EQ(UTransferManagerObject::CreateTransferManagerObject(nullptr), nullptr);
  // A new configuration has a null client, so it is as unusable as none at all.
  EXPECT_EQ(UTransferManagerObject::CreateTransferManagerObject(NewObject<UTransferManagerConfiguration>()), nullptr);
}

}  // namespace
