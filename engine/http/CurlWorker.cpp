#include "engine/http/CurlWorker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvo::http {
namespace {

// Upper bound on one wait, so that cancel flags are looked at even when a
// wake-up is lost.
constexpr int kPollMilliseconds = 200;

long ToMilliseconds(double Seconds) {
  if (!(Seconds > 0)) return 0;
  return static_cast<long>(std::min(Seconds * 1000.0, 1.0e9));
}

// Loopback never goes through a proxy, whatever the environment says.
FString NoProxyList() {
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

EHttpFailureReason ReasonFor(CURLcode Code) {
  switch (Code) {
    case CURLE_OPERATION_TIMEDOUT:
      return EHttpFailureReason::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return EHttpFailureReason::TlsError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return EHttpFailureReason::InvalidRequest;
    case CURLE_ABORTED_BY_CALLBACK:
      return EHttpFailureReason::Cancelled;
    default:
      return EHttpFailureReason::ConnectionError;
  }
}

}  // namespace

struct FCurlWorker::FActive {
  std::shared_ptr<FHttpTransfer> Transfer;
  FCurlEasyPtr Easy;
  FCurlSlistPtr Headers;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  FString Body;
  TMap<FString, FString> ResponseHeaders;
  uint64 ReceivedHeaderBytes = 0;
  bool bTooLarge = false;
  curl_off_t LastSent = -1;
  curl_off_t LastReceived = -1;

  bool WouldExceed(uint64 More) const {
    const uint64 Max = Transfer->MaxResponseBytes;
    return Max != 0 && Body.size() + ReceivedHeaderBytes + More > Max;
  }

  static size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FActive*>(User);
    const size_t Bytes = Size * Count;
    if (Self->WouldExceed(Bytes)) {
      Self->bTooLarge = true;
      return 0;  // aborts the transfer with a write error
    }
    Self->Body.append(Data, Bytes);
    return Bytes;
  }

  static size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FActive*>(User);
    const size_t Bytes = Size * Count;
    if (Self->WouldExceed(Bytes)) {
      Self->bTooLarge = true;
      return 0;
    }
    Self->ReceivedHeaderBytes += Bytes;
    const std::string_view Line = kelvo::str::TrimStartAndEnd(std::string_view(Data, Bytes));
    // Each status line starts a new reply (after "100 Continue", for one).
    if (Line.starts_with("HTTP/")) {
      Self->ResponseHeaders.Empty();
      return Bytes;
    }
    const size_t Colon = Line.find(':');
    if (Colon == std::string_view::npos || Colon == 0) return Bytes;
    const FString Name(kelvo::str::TrimStartAndEnd(Line.substr(0, Colon)));
    const FString Value(kelvo::str::TrimStartAndEnd(Line.substr(Colon + 1)));
    if (FString* Existing = Self->ResponseHeaders.Find(Name)) {
      *Existing += ", ";
      *Existing += Value;
    } else {
      Self->ResponseHeaders.Add(Name, Value);
    }
    return Bytes;
  }

  static int OnProgress(void* User, curl_off_t /*DownTotal*/, curl_off_t DownNow, curl_off_t /*UpTotal*/,
                        curl_off_t UpNow) {
    auto* Self = static_cast<FActive*>(User);
    if (Self->Transfer->bCancelRequested.load(std::memory_order_relaxed)) return 1;
    if ((UpNow != Self->LastSent || DownNow != Self->LastReceived) && (UpNow > 0 || DownNow > 0)) {
      Self->LastSent = UpNow;
      Self->LastReceived = DownNow;
      if (Self->Transfer->OnProgress)
        Self->Transfer->OnProgress(static_cast<uint64>(UpNow), static_cast<uint64>(DownNow));
    }
    return 0;
  }

  // False when libcurl refused an option; ErrorBuffer is left for the caller.
  bool Configure() {
    const FHttpTransfer& T = *Transfer;
    CURL* E = Easy.get();
    bool bOk = true;
    auto Set = [&bOk](CURLcode Code) { bOk = bOk && Code == CURLE_OK; };
    Set(curl_easy_setopt(E, CURLOPT_URL, T.Url.c_str()));
    Set(curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https"));
    Set(curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 0L));
    Set(curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L));
    Set(curl_easy_setopt(E, CURLOPT_NOPROXY, NoProxyList().c_str()));
    Set(curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorBuffer));
    Set(curl_easy_setopt(E, CURLOPT_PRIVATE, this));

    Set(curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(T.ConnectTimeoutSeconds)));
    if (T.StallTimeoutSeconds > 0) {
      Set(curl_easy_setopt(E, CURLOPT_LOW_SPEED_LIMIT, 1L));
      Set(curl_easy_setopt(E, CURLOPT_LOW_SPEED_TIME,
                           static_cast<long>(std::max(1.0, std::ceil(T.StallTimeoutSeconds)))));
    }
    Set(curl_easy_setopt(E, CURLOPT_TIMEOUT_MS, ToMilliseconds(T.TotalTimeoutSeconds)));

    Set(curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L));
    Set(curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!T.CaFile.empty()) Set(curl_easy_setopt(E, CURLOPT_CAINFO, T.CaFile.c_str()));

    const bool bHasBody = !T.Body.empty();
    if (T.Verb == "GET" && !bHasBody) {
      Set(curl_easy_setopt(E, CURLOPT_HTTPGET, 1L));
    } else if (T.Verb == "HEAD" && !bHasBody) {
      Set(curl_easy_setopt(E, CURLOPT_NOBODY, 1L));
    } else if (T.Verb == "POST" || T.Verb == "PUT" || bHasBody) {
      Set(curl_easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(T.Body.size())));
      Set(curl_easy_setopt(E, CURLOPT_POSTFIELDS, T.Body.data()));
      if (T.Verb != "POST") Set(curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, T.Verb.c_str()));
    } else {
      Set(curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, T.Verb.c_str()));
    }

    for (const FString& Line : T.HeaderLines) bOk = bOk && AppendToSlist(Headers, Line.c_str());
    // No "Expect: 100-continue" round trip before a body.
    bOk = bOk && AppendToSlist(Headers, "Expect:");
    Set(curl_easy_setopt(E, CURLOPT_HTTPHEADER, Headers.get()));

    Set(curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &FActive::OnBody));
    Set(curl_easy_setopt(E, CURLOPT_WRITEDATA, this));
    Set(curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &FActive::OnHeader));
    Set(curl_easy_setopt(E, CURLOPT_HEADERDATA, this));
    Set(curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &FActive::OnProgress));
    Set(curl_easy_setopt(E, CURLOPT_XFERINFODATA, this));
    Set(curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L));
    return bOk;
  }
};

FCurlWorker::FCurlWorker() : Multi(curl_multi_init()) {
  Thread = std::thread([this] { Run(); });
}

FCurlWorker::~FCurlWorker() {
  {
    const std::lock_guard Lock(Mutex);
    bStopping = true;
  }
  Wake();
  if (Thread.joinable()) Thread.join();
}

void FCurlWorker::Start(std::shared_ptr<FHttpTransfer> Transfer) {
  if (!Transfer) return;
  {
    const std::lock_guard Lock(Mutex);
    if (!bStopping) {
      Pending.push_back(std::move(Transfer));
      Transfer.reset();
    }
  }
  if (Transfer) {
    if (Transfer->OnDone) Transfer->OnDone({nullptr, EHttpFailureReason::Shutdown, "The HTTP module is shutting down"});
    return;
  }
  Wake();
}

void FCurlWorker::Wake() {
  if (Multi) curl_multi_wakeup(Multi.get());
}

void FCurlWorker::Run() {
  for (;;) {
    bool bStop = false;
    {
      const std::lock_guard Lock(Mutex);
      bStop = bStopping;
    }
    if (bStop) break;
    AddPending();
    RemoveCancelled();
    if (Multi) {
      int Running = 0;
      curl_multi_perform(Multi.get(), &Running);
      FinishDone();
      curl_multi_poll(Multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    }
  }
  std::vector<std::shared_ptr<FHttpTransfer>> NeverStarted;
  {
    const std::lock_guard Lock(Mutex);
    NeverStarted.swap(Pending);
  }
  for (const auto& Transfer : NeverStarted)
    if (Transfer->OnDone) Transfer->OnDone({nullptr, EHttpFailureReason::Shutdown, "The HTTP module shut down"});
  while (!Active.empty()) Finish(*Active.back(), {nullptr, EHttpFailureReason::Shutdown, "The HTTP module shut down"});
}

void FCurlWorker::AddPending() {
  std::vector<std::shared_ptr<FHttpTransfer>> Taken;
  {
    const std::lock_guard Lock(Mutex);
    Taken.swap(Pending);
  }
  for (auto& Transfer : Taken) {
    auto Entry = std::make_unique<FActive>();
    Entry->Transfer = std::move(Transfer);
    Entry->Easy.reset(curl_easy_init());
    FTransferResult Refused{nullptr, EHttpFailureReason::ConnectionError, "The transfer could not be set up"};
    if (!Multi || !Entry->Easy) {
      if (Entry->Transfer->OnDone) Entry->Transfer->OnDone(std::move(Refused));
      continue;
    }
    if (!Entry->Configure()) {
      Refused.FailureReason = EHttpFailureReason::InvalidRequest;
      if (Entry->ErrorBuffer[0]) Refused.ErrorText = Entry->ErrorBuffer;
      if (Entry->Transfer->OnDone) Entry->Transfer->OnDone(std::move(Refused));
      continue;
    }
    if (curl_multi_add_handle(Multi.get(), Entry->Easy.get()) != CURLM_OK) {
      if (Entry->Transfer->OnDone) Entry->Transfer->OnDone(std::move(Refused));
      continue;
    }
    Active.push_back(std::move(Entry));
  }
}

void FCurlWorker::RemoveCancelled() {
  for (std::size_t Index = Active.size(); Index > 0; --Index) {
    FActive& Entry = *Active[Index - 1];
    if (Entry.Transfer->bCancelRequested.load(std::memory_order_relaxed))
      Finish(Entry, {nullptr, EHttpFailureReason::Cancelled, "The request was cancelled"});
  }
}

void FCurlWorker::FinishDone() {
  int Left = 0;
  while (CURLMsg* Message = curl_multi_info_read(Multi.get(), &Left)) {
    if (Message->msg != CURLMSG_DONE) continue;
    void* Private = nullptr;
    curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Private);
    auto* Entry = static_cast<FActive*>(Private);
    if (!Entry) continue;
    const CURLcode Code = Message->data.result;
    FTransferResult Result;
    if (Code == CURLE_OK) {
      long Status = 0;
      curl_easy_getinfo(Entry->Easy.get(), CURLINFO_RESPONSE_CODE, &Status);
      Result.Response = std::make_shared<FHttpResponse>(static_cast<int32>(Status), std::move(Entry->ResponseHeaders),
                                                        std::move(Entry->Body));
    } else if (Entry->bTooLarge) {
      Result.FailureReason = EHttpFailureReason::ResponseTooLarge;
      Result.ErrorText = "The reply is larger than the request allows";
    } else {
      Result.FailureReason = ReasonFor(Code);
      if (Entry->Transfer->bCancelRequested.load()) Result.FailureReason = EHttpFailureReason::Cancelled;
      Result.ErrorText = Entry->ErrorBuffer[0] ? FString(Entry->ErrorBuffer) : FString(curl_easy_strerror(Code));
    }
    Finish(*Entry, std::move(Result));
  }
}

void FCurlWorker::Finish(FActive& Entry, FTransferResult Result) {
  curl_multi_remove_handle(Multi.get(), Entry.Easy.get());
  const std::shared_ptr<FHttpTransfer> Transfer = Entry.Transfer;
  std::erase_if(Active, [&Entry](const std::unique_ptr<FActive>& Item) { return Item.get() == &Entry; });
  if (Transfer->OnDone) Transfer->OnDone(std::move(Result));
}

}  // namespace kelvo::http
