#pragma once
// The one thread that runs the S3 kit's requests through a libcurl multi
// handle. Internal to engine/s3.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/http/CurlHandles.h"
#include "engine/s3/S3Transfer.h"

namespace kelvo::s3 {

class FS3CurlWorker {
 public:
  // The worker of the process, started on first use.
  static FS3CurlWorker& Get();

  FS3CurlWorker();
  // Transfers in flight end with the failure Shutdown.
  ~FS3CurlWorker();
  FS3CurlWorker(const FS3CurlWorker&) = delete;
  FS3CurlWorker& operator=(const FS3CurlWorker&) = delete;

  // Any thread. The transfer's OnDone fires once, whatever happens.
  void Start(std::shared_ptr<FS3Transfer> Transfer);
  // Any thread: makes the worker look at the cancel flags now.
  void Wake();

 private:
  struct FActive;

  void Run();
  void AddPending();
  void RemoveCancelled();
  void FinishDone();
  void Finish(FActive& Entry, FS3TransferResult Result);

  kelvo::http::FCurlMultiPtr Multi;
  std::mutex Mutex;
  std::vector<std::shared_ptr<FS3Transfer>> Pending;
  bool bStopping = false;
  // Worker thread only.
  std::vector<std::unique_ptr<FActive>> Active;
  std::thread Thread;
};

}  // namespace kelvo::s3
