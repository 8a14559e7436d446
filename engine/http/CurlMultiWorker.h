#pragma once
// One thread that runs transfers through a libcurl multi handle, for any
// transfer type: the HTTP module's requests and the S3 kit's. TTransfer is
// what callers start (with its bCancelRequested flag and its OnDone, which
// the worker calls exactly once with a TResult); TActive is the worker's
// view of one running transfer: it holds `Transfer` and `Easy`, and tells
// the worker how to set the transfer up and how it ended:
//   bool Configure();                        // the easy handle's options
//   Result Refused(bool bConfigureFailed);   // it could not be started
//   Result Completed(CURLcode Code);         // libcurl finished it
//   void Release();                          // closes what it holds, before OnDone
//   static Result Cancelled();
//   static Result Shutdown(bool bWhileStarting);
// The definitions are in CurlMultiWorkerImpl.h, included by the one source
// that instantiates the worker for its transfer type.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/http/CurlHandles.h"

namespace kelvo::http {

template <class TActive, class TTransfer, class TResult>
class TCurlMultiWorker {
 public:
  TCurlMultiWorker();
  // Stops the thread; transfers in flight end with TActive::Shutdown.
  ~TCurlMultiWorker();
  TCurlMultiWorker(const TCurlMultiWorker&) = delete;
  TCurlMultiWorker& operator=(const TCurlMultiWorker&) = delete;

  // Any thread. The transfer's OnDone fires once, whatever happens.
  void Start(std::shared_ptr<TTransfer> Transfer);
  // Any thread: makes the worker look at the cancel flags now.
  void Wake();

 private:
  void Run();
  void AddPending();
  void RemoveCancelled();
  void FinishDone();
  void Finish(TActive& Entry, TResult Result);

  FCurlMultiPtr Multi;
  std::mutex Mutex;
  std::vector<std::shared_ptr<TTransfer>> Pending;
  bool bStopping = false;
  // Worker thread only.
  std::vector<std::unique_ptr<TActive>> Active;
  std::thread Thread;
};

}  // namespace kelvo::http
