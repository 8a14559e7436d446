/*
 * Turns transfer states into text and carries a cancel request to the worker; the status itself
 * changes only when the transfer's end is handled.
 */
#include "engine/s3/TransferHandle.h"

#include "engine/s3/S3CurlWorker.h"

KELVO_IMPLEMENT_CLASS(UTransferHandle, "TransferHandle", "/Script/S3")

const char* LexToString(ETransferStatus Status) noexcept {
  switch (Status) {
    case ETransferStatus::NOT_STARTED:
      return "NOT_STARTED";
    case ETransferStatus::IN_PROGRESS:
      return "IN_PROGRESS";
    case ETransferStatus::CANCELED:
      return "CANCELED";
    case ETransferStatus::FAILED:
      return "FAILED";
    case ETransferStatus::COMPLETED:
      return "COMPLETED";
    case ETransferStatus::ABORTED:
      return "ABORTED";
  }
  return "UNKNOWN";
}

void UTransferHandle::Cancel() {
  if (IsFinished()) return;
  // The handle owns no transfer, so one already gone leaves nothing to do. The flag is set before
  // the wake so that the woken worker can find it.
  if (const std::shared_ptr<kelvo::s3::FS3Transfer> Running = Transfer.lock()) {
    Running->bCancelRequested = true;
    kelvo::s3::FS3CurlWorker::Get().Wake();
  }
}
