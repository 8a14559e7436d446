/*
 * A single worker thread owns the multi handle's transfers and loops: take over pending ones, drop
 * cancelled ones, let libcurl work, report finished ones, then wait. Other threads only touch the
 * pending list and the stop flag, both under the mutex, and wake the loop. Callbacks run without
 * the mutex held, so OnDone may call Start again.
 */
#pragma once
// The definitions of TCurlMultiWorker; included by the sources that
// instantiate it (engine/http/CurlWorker.cpp, engine/s3/S3CurlWorker.cpp).

#include <cstdlib>

#include "engine/core/String.h"
#include "engine/http/CurlMultiWorker.h"

namespace kelvo::http {

// Loopback never goes through a proxy, whatever the environment says.
inline FString NoProxyList() {
  FString List = "localhost,127.0.0.1,::1";
  for (const char* Name : {"no_proxy", "NO_PROXY"}) {
    if (const char* Value = std::getenv(Name); Value && *Value) {
      List += ",";
      List += Value;
      break;
    }
  }
  return List;
}

// Upper bound on one wait, so that cancel flags are looked at even when a
// wake-up is lost.
inline constexpr int kCurlWorkerPollMilliseconds = 200;

// The thread starts in the body, after all members are initialized, because Run uses them at once.
template <class TActive, class TTransfer, class TResult>
TCurlMultiWorker<TActive, TTransfer, TResult>::TCurlMultiWorker() : Multi(curl_multi_init()) {
  Thread = std::thread([this] { Run(); });
}

// The flag is set before the wake-up so that the woken loop sees it. The join waits for the
// remaining OnDone calls, which run on the worker thread; destroying the worker from such a
// callback would make the thread join itself.
template <class TActive, class TTransfer, class TResult>
TCurlMultiWorker<TActive, TTransfer, TResult>::~TCurlMultiWorker() {
  {
    const std::lock_guard Lock(Mutex);
    bStopping = true;
  }
  Wake();
  if (Thread.joinable()) Thread.join();
}

template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::Start(std::shared_ptr<TTransfer> Transfer) {
  if (!Transfer) return;
  {
    const std::lock_guard Lock(Mutex);
    if (!bStopping) {
      Pending.push_back(std::move(Transfer));
      Transfer.reset();
    }
  }
  // Still set only if the worker was stopping. OnDone then runs on the caller's thread, before
  // Start returns.
  if (Transfer) {
    if (Transfer->OnDone) Transfer->OnDone(TActive::Shutdown(true));
    return;
  }
  Wake();
}

// curl_multi_wakeup is one of the few libcurl calls allowed from another thread while the multi
// handle is in use.
template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::Wake() {
  if (Multi) curl_multi_wakeup(Multi.get());
}

template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::Run() {
  for (;;) {
    {
      const std::lock_guard Lock(Mutex);
      if (bStopping) break;
    }
    // Pending transfers come first, so one cancelled before it started is removed in the same
    // round.
    AddPending();
    RemoveCancelled();
    // Without a multi handle nothing can run: stop instead of spinning.
    if (!Multi) break;
    int Running = 0;
    curl_multi_perform(Multi.get(), &Running);
    // Results are handed out before the wait; otherwise a finished transfer could sit for up to
    // 200 ms.
    FinishDone();
    curl_multi_poll(Multi.get(), nullptr, 0, kCurlWorkerPollMilliseconds, nullptr);
  }
  std::vector<std::shared_ptr<TTransfer>> NeverStarted;
  {
    const std::lock_guard Lock(Mutex);
    NeverStarted.swap(Pending);
    // Also needed when the loop ended for lack of a multi handle. Setting it under the same lock
    // as the swap leaves no gap: a later Start sees the flag and refuses, an earlier one is in
    // NeverStarted.
    bStopping = true;
  }
  for (const auto& Transfer : NeverStarted)
    if (Transfer->OnDone) Transfer->OnDone(TActive::Shutdown(false));
  while (!Active.empty()) Finish(*Active.back(), TActive::Shutdown(false));
}

template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::AddPending() {
  std::vector<std::shared_ptr<TTransfer>> Taken;
  {
    const std::lock_guard Lock(Mutex);
    // Taking the whole list keeps the lock short, and Start is not blocked while transfers are
    // configured.
    Taken.swap(Pending);
  }
  for (auto& Transfer : Taken) {
    auto Entry = std::make_unique<TActive>();
    Entry->Transfer = std::move(Transfer);
    Entry->Easy.reset(curl_easy_init());
    bool bConfigureFailed = false;
    if (Multi && Entry->Easy) {
      bConfigureFailed = !Entry->Configure();
      if (!bConfigureFailed && curl_multi_add_handle(Multi.get(), Entry->Easy.get()) == CURLM_OK) {
        Active.push_back(std::move(Entry));
        continue;
      }
    }
    // The result is made before Release, while the entry still has what it needs to describe the
    // failure. The flag stays false if a handle was missing or libcurl would not add it.
    TResult Refused = Entry->Refused(bConfigureFailed);
    Entry->Release();
    if (Entry->Transfer->OnDone) Entry->Transfer->OnDone(std::move(Refused));
  }
}

template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::RemoveCancelled() {
  // Goes backwards because Finish erases the entry: only items already visited move down.
  for (std::size_t Index = Active.size(); Index > 0; --Index) {
    TActive& Entry = *Active[Index - 1];
    if (Entry.Transfer->bCancelRequested.load(std::memory_order_relaxed)) Finish(Entry, TActive::Cancelled());
  }
}

template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::FinishDone() {
  int Left = 0;
  while (CURLMsg* Message = curl_multi_info_read(Multi.get(), &Left)) {
    if (Message->msg != CURLMSG_DONE) continue;
    void* Private = nullptr;
    curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Private);
    // This pointer is there only if the transfer's Configure stored its own address as
    // CURLOPT_PRIVATE.
    auto* Entry = static_cast<TActive*>(Private);
    if (!Entry) continue;
    // The result code is read before Finish removes the handle, after which the message is no
    // longer valid.
    Finish(*Entry, Entry->Completed(Message->data.result));
  }
}

template <class TActive, class TTransfer, class TResult>
void TCurlMultiWorker<TActive, TTransfer, TResult>::Finish(TActive& Entry, TResult Result) {
  // The easy handle has to leave the multi handle before the erase below destroys it.
  curl_multi_remove_handle(Multi.get(), Entry.Easy.get());
  // Whatever the transfer holds is closed before anyone is told.
  Entry.Release();
  // Keeps the transfer alive past the erase, which destroys Entry; from there on Entry must not be
  // used.
  const std::shared_ptr<TTransfer> Transfer = Entry.Transfer;
  std::erase_if(Active, [&Entry](const std::unique_ptr<TActive>& Item) { return Item.get() == &Entry; });
  if (Transfer->OnDone) Transfer->OnDone(std::move(Result));
}

}  // namespace kelvo::http
