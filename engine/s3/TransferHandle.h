#pragma once
// UTransferHandle: one transfer of the transfer manager, updated on the game
// thread as the transfer runs. FConstTransferHandle is a copy of its state at
// one moment, as the transfer events carry it.

#include <memory>

#include "engine/object/Object.h"
#include "engine/s3/S3Types.h"

namespace kelvo::s3 {
struct FS3Transfer;
}

enum class ETransferStatus : uint8 { NOT_STARTED, IN_PROGRESS, CANCELED, FAILED, COMPLETED, ABORTED };

const char* LexToString(ETransferStatus Status) noexcept;

struct FConstTransferHandle {
  uint64 BytesTransferred = 0;
  // 0 while the size is not known.
  uint64 BytesTotalSize = 0;
  ETransferStatus Status = ETransferStatus::NOT_STARTED;
  FString BucketName;
  FString Key;
  FString TargetFilePath;
  ES3Error LastError = ES3Error::NONE;
  FString LastErrorMessage;
  uint32 HandleId = 0;
};

class UTransferHandle : public UObject {
  KELVO_CLASS(UTransferHandle, UObject)

 public:
  uint64 GetBytesTransferred() const noexcept { return State.BytesTransferred; }
  uint64 GetBytesTotalSize() const noexcept { return State.BytesTotalSize; }
  ETransferStatus GetStatus() const noexcept { return State.Status; }
  bool IsFinished() const noexcept {
    return State.Status != ETransferStatus::NOT_STARTED && State.Status != ETransferStatus::IN_PROGRESS;
  }
  const FConstTransferHandle& GetState() const noexcept { return State; }
  FConstTransferHandle Snapshot() const { return State; }

  // Stops a running transfer; it ends CANCELED and leaves no file behind.
  void Cancel();

  // The transfer manager's side.
  FConstTransferHandle& MutableState() noexcept { return State; }
  void SetTransfer(std::weak_ptr<kelvo::s3::FS3Transfer> InTransfer) { Transfer = std::move(InTransfer); }

 private:
  FConstTransferHandle State;
  std::weak_ptr<kelvo::s3::FS3Transfer> Transfer;
};
