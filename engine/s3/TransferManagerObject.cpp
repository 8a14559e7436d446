/*
 * Downloads an S3 object into a temporary file beside its target and moves it into place only
 * after a whole, successful reply. DownloadFile prepares the transfer on the caller's thread and
 * hands it to the curl worker. The worker's callbacks touch no engine object themselves; they post
 * to the game thread, which updates the handle and notifies the configuration. Refused requests
 * and finished transfers both end in the same Finish step, which runs Completion last.
 */
#include "engine/s3/TransferManagerObject.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Paths.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/s3/S3CurlWorker.h"
#include "engine/s3/S3Errors.h"

KELVO_IMPLEMENT_CLASS(UTransferManagerConfiguration, "TransferManagerConfiguration", "/Script/S3")
KELVO_IMPLEMENT_CLASS(UTransferManagerObject, "TransferManagerObject", "/Script/S3")

namespace {

using kelvo::s3::FS3Transfer;
using kelvo::s3::FS3TransferResult;

// A new empty file beside `Target` for the bytes on their way in; empty when none can be made.
FString MakePartFile(const FString& Target) {
  const FString Folder = FPaths::GetPath(Target);
  // The error can be ignored: if the folder is still missing, mkstemp fails and the caller gets an
  // empty name.
  std::error_code Ignored;
  if (!Folder.empty()) std::filesystem::create_directories(Folder, Ignored);
  FString Template = Target + ".part-XXXXXX";
  // mkstemp replaces the six X in place and creates the file, so Template then holds the real
  // name. The worker opens it again by that name. Being in the target's folder keeps the later
  // rename within one directory.
  const int Fd = ::mkstemp(Template.data());
  if (Fd < 0) return {};
  ::close(Fd);
  return Template;
}

// Progress reports waiting for the game thread are folded into one.
struct FProgressGate {
  // True while a posted report waits on the game thread.
  std::atomic<bool> bQueued{false};
  std::atomic<uint64> Done{0};
  std::atomic<uint64> Total{0};
};

}  // namespace

UTransferManagerObject* UTransferManagerObject::CreateTransferManagerObject(UTransferManagerConfiguration* Config) {
  if (!::IsValid(Config) || !::IsValid(Config->s3Client)) return nullptr;
  UTransferManagerObject* Manager = NewObject<UTransferManagerObject>();
  Manager->Configuration = Config;
  return Manager;
}

UTransferHandle* UTransferManagerObject::DownloadFile(UObject* /*WorldContextObject*/, const FString& BucketName,
                                                      const FString& Key, const FString& LocalPath,
                                                      const FDownloadConfiguration& DownloadConfig,
                                                      FS3Completion Completion) {
  UTransferManagerConfiguration* Config = Configuration.Get();
  // Null means nothing was started and Completion will not run. Later failures still return a
  // handle and end through Finish.
  if (!Config || !::IsValid(Config->s3Client)) return nullptr;

  UTransferHandle* Handle = NewObject<UTransferHandle>(this);
  FConstTransferHandle& State = Handle->MutableState();
  State.BucketName = BucketName;
  State.Key = Key;
  State.TargetFilePath = LocalPath;
  State.HandleId = Handle->GetUniqueID();

  FString Error;
  std::vector<std::pair<FString, FString>> Query;
  if (!DownloadConfig.versionId.empty()) Query.emplace_back("versionId", DownloadConfig.versionId);
  std::shared_ptr<FS3Transfer> Transfer = Config->s3Client->MakeTransfer("GET", BucketName, Key, Query, Error);
  // Checked only when a transfer was made, so an error from MakeTransfer is not overwritten.
  if (Transfer && (Key.empty() || LocalPath.empty())) {
    Transfer.reset();
    Error = "A download needs a key and a local file";
  }
  const FString Part = Transfer ? MakePartFile(LocalPath) : FString();
  if (Transfer && Part.empty()) {
    Transfer.reset();
    Error = "The local file cannot be written";
  }

  // Weak, so a running transfer keeps neither object alive. If the handle is gone, the file is
  // still moved or removed and Completion still runs.
  const TWeakObjectPtr<UTransferHandle> WeakHandle(Handle);
  const TWeakObjectPtr<UTransferManagerConfiguration> WeakConfig(Config);

  // Game thread: the end of the transfer, however it came.
  auto Finish = [WeakHandle, WeakConfig, Completion, Part, LocalPath](const kelvo::s3::FS3Outcome& Outcome,
                                                                      bool bCancelled) {
    bool bDone = Outcome.bSuccess;
    FString Message = Outcome.Message;
    // rename replaces an existing target in one step. Until then a failed or cancelled download
    // leaves the old file as it was.
    if (bDone && std::rename(Part.c_str(), LocalPath.c_str()) != 0) {
      bDone = false;
      Message = "The downloaded file could not be moved into place";
    }
    if (!bDone && !Part.empty()) ::unlink(Part.c_str());
    UTransferHandle* H = WeakHandle.Get();
    if (H) {
      FConstTransferHandle& S = H->MutableState();
      S.Status = bDone ? ETransferStatus::COMPLETED : bCancelled ? ETransferStatus::CANCELED : ETransferStatus::FAILED;
      // A good reply whose rename failed has no error of its own, so it is reported as LOCAL_FILE.
      S.LastError = bDone ? ES3Error::NONE : (Outcome.bSuccess ? ES3Error::LOCAL_FILE : Outcome.Error);
      S.LastErrorMessage = bDone ? FString() : Message;
      // When the size was never known, the bytes received become the total, so 5000 of 0 ends as
      // 5000 of 5000.
      if (bDone && S.BytesTotalSize == 0) S.BytesTotalSize = S.BytesTransferred;
      if (UTransferManagerConfiguration* C = WeakConfig.Get()) {
        if (!bDone) C->OnErrorCallback(H->Snapshot(), S.LastError);
        C->OnTransferStatusUpdatedCallback(H->Snapshot());
      }
    }
    Completion.Run();
  };

  if (!Transfer) {
    // Part is empty here, so Finish has no file to remove. The handle stays NOT_STARTED until this
    // runs, then becomes FAILED.
    FGameThreadQueue::Get().Post([Finish, Error] { Finish({false, ES3Error::INVALID_PARAMETER_VALUE, Error}, false); });
    return Handle;
  }

  Transfer->DownloadFile = Part;
  auto Gate = std::make_shared<FProgressGate>();
  Transfer->OnProgress = [Gate, WeakHandle, WeakConfig](uint64 Done, uint64 Total) {
    Gate->Done = Done;
    Gate->Total = Total;
    // If 100, 200 and 300 bytes are reported before the game thread gets to run, only the first
    // report posts, and that one post reads 300.
    if (Gate->bQueued.exchange(true)) return;
    FGameThreadQueue::Get().Post([Gate, WeakHandle, WeakConfig] {
      // Cleared before the values are read, so a report arriving meanwhile posts again. Cleared
      // afterwards, the newest numbers could be lost.
      Gate->bQueued = false;
      UTransferHandle* H = WeakHandle.Get();
      if (!H || H->IsFinished()) return;
      H->MutableState().BytesTransferred = Gate->Done;
      H->MutableState().BytesTotalSize = Gate->Total;
      if (UTransferManagerConfiguration* C = WeakConfig.Get()) C->OnDownloadProgressCallback(H->Snapshot());
    });
  };
  Transfer->OnDone = [Finish, Gate, WeakHandle](FS3TransferResult Result) {
    FGameThreadQueue::Get().Post([Finish, Gate, WeakHandle, Result = std::move(Result)] {
      if (UTransferHandle* H = WeakHandle.Get(); H && Result.Failure == kelvo::s3::ES3TransportFailure::None) {
        // Takes the latest count from the gate, even if its progress report was never delivered.
        H->MutableState().BytesTransferred = std::max(H->GetBytesTransferred(), Gate->Done.load());
        if (Gate->Total > 0) H->MutableState().BytesTotalSize = Gate->Total;
      }
      Finish(kelvo::s3::OutcomeOf(Result), Result.Failure == kelvo::s3::ES3TransportFailure::Cancelled);
    });
  };
  // The handle must be linked and IN_PROGRESS before Start, since the worker may report at once.
  // Start also takes the pointer away, so it has to come last.
  Handle->SetTransfer(Transfer);
  State.Status = ETransferStatus::IN_PROGRESS;
  Config->OnTransferInitiatedCallback(Handle->Snapshot());
  Config->OnTransferStatusUpdatedCallback(Handle->Snapshot());
  kelvo::s3::FS3CurlWorker::Get().Start(std::move(Transfer));
  return Handle;
}
