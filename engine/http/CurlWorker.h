#pragma once
// The one thread that runs every HTTP transfer through a libcurl multi handle.
// Internal to engine/http: requests hand it transfers, it reports through the
// transfers' callbacks on its own thread.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/http/CurlHandles.h"
#include "engine/http/HttpTransfer.h"

namespace kelvo::http {

class FCurlWorker {
 public:
  FCurlWorker();
  // Stops the thread; transfers in flight end with the reason Shutdown.
  ~FCurlWorker();
  FCurlWorker(const FCurlWorker&) = delete;
  FCurlWorker& operator=(const FCurlWorker&) = delete;

  // Any thread. The transfer's OnDone fires once, whatever happens.
  void Start(std::shared_ptr<FHttpTransfer> Transfer);
  // Any thread: makes the worker look at the cancel flags now.
  void Wake();

 private:
  struct FActive;

  void Run();
  void AddPending();
  void RemoveCancelled();
  void FinishDone();
  void Finish(FActive& Active, FTransferResult Result);

  FCurlMultiPtr Multi;
  std::mutex Mutex;
  std::vector<std::shared_ptr<FHttpTransfer>> Pending;
  bool bStopping = false;
  // Worker thread only.
  std::vector<std::unique_ptr<FActive>> Active;
  std::thread Thread;
};

}  // namespace kelvo::http
