/*
 * Checks a request, hands the worker thread a snapshot of it and brings the worker's reports back
 * to the game thread. ProcessRequest numbers the run and builds the transfer, whose callbacks post
 * tasks to FGameThreadQueue; those tasks call ReportProgress and Complete with the number of their
 * run. Complete lets one report settle a run and drops the others, so a cancel and the worker's
 * own report may arrive in either order. The request's own fields carry no locks; FProgressState
 * and the transfer's cancel flag cross threads and are atomic.
 */
#include "engine/http/HttpRequest.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/http/CurlWorker.h"
#include "engine/http/HttpModule.h"

namespace {

constexpr std::size_t kMaxUrlLength = 64 * 1024;
constexpr std::size_t kMaxVerbLength = 32;

bool IsTokenChar(char C) {
  if ((C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) return true;
  // Unlike strchr, this search does not match a NUL against the string's terminator, so a NUL in a
  // name is refused.
  return FString("!#$%&'*+-.^_`|~").find(C) != FString::npos;
}

bool IsValidUrl(const FString& Url) {
  if (Url.empty() || Url.size() > kMaxUrlLength) return false;
  if (!kelvo::str::StartsWithIgnoreCase(Url, "https://") && !kelvo::str::StartsWithIgnoreCase(Url, "http://"))
    return false;
  // The cast keeps bytes from 0x80 up out of the control range where char is signed, so UTF-8 text
  // passes; spaces, tabs, line breaks and DEL do not.
  for (const char C : Url)
    if (static_cast<unsigned char>(C) <= 0x20 || C == 0x7f) return false;
  return true;
}

// Scheme and host only: paths and queries may carry ids or keys.
FString HostOf(const FString& Url) {
  const std::size_t SchemeEnd = Url.find("://");
  if (SchemeEnd == FString::npos) return "(no host)";
  std::size_t Start = SchemeEnd + 3;
  std::size_t End = Url.find_first_of("/?#", Start);
  if (End == FString::npos) End = Url.size();
  if (const std::size_t At = Url.rfind('@', End); At != FString::npos && At >= Start) Start = At + 1;
  return Url.substr(0, SchemeEnd + 3) + Url.substr(Start, End - Start);
}

// The latest byte counts, written by the worker and read on the game thread. bPosted is true while
// a report task waits, so a fast transfer keeps at most one in the queue.
struct FProgressState {
  std::atomic<uint64> Sent{0};
  std::atomic<uint64> Received{0};
  std::atomic<bool> bPosted{false};
};

}  // namespace

const char* LexToString(EHttpRequestStatus Status) noexcept {
  switch (Status) {
    case EHttpRequestStatus::NotStarted:
      return "NotStarted";
    case EHttpRequestStatus::Processing:
      return "Processing";
    case EHttpRequestStatus::Failed:
      return "Failed";
    case EHttpRequestStatus::Succeeded:
      return "Succeeded";
  }
  // The switch has no default label, so a compiler can warn about an enumerator without a case;
  // this line serves values outside the enumeration.
  return "Unknown";
}

const char* LexToString(EHttpFailureReason Reason) noexcept {
  switch (Reason) {
    case EHttpFailureReason::None:
      return "None";
    case EHttpFailureReason::InvalidRequest:
      return "InvalidRequest";
    case EHttpFailureReason::ConnectionError:
      return "ConnectionError";
    case EHttpFailureReason::TimedOut:
      return "TimedOut";
    case EHttpFailureReason::TlsError:
      return "TlsError";
    case EHttpFailureReason::ResponseTooLarge:
      return "ResponseTooLarge";
    case EHttpFailureReason::Cancelled:
      return "Cancelled";
    case EHttpFailureReason::Shutdown:
      return "Shutdown";
  }
  return "Unknown";
}

FHttpRequest::~FHttpRequest() = default;

FString FHttpRequest::Validate() const {
  if (!IsValidUrl(Url)) return "The URL is not an http or https URL";
  if (Verb.empty() || Verb.size() > kMaxVerbLength) return "The verb is not valid";
  for (const char C : Verb)
    if (C < 'A' || C > 'Z') return "The verb is not valid";
  for (const auto& [Name, Value] : Headers) {
    if (Name.empty()) return "A header has no name";
    for (const char C : Name)
      if (!IsTokenChar(C)) return "A header name is not valid";
    // A line break would end this header and begin another one in the request.
    for (const char C : Value)
      if (C == '\r' || C == '\n' || C == '\0') return "A header value holds a line break";
  }
  return {};
}

bool FHttpRequest::ProcessRequest() {
  if (Status == EHttpRequestStatus::Processing) return false;
  const FHttpRequestPtr Self = weak_from_this().lock();
  if (!Self) return false;  // not made by CreateRequest: nothing could deliver its completion
  // Counted up before validation, so a refused start is a run of its own with its own completion.
  const uint64 ThisGeneration = ++Generation;
  Status = EHttpRequestStatus::Processing;
  FailureReason = EHttpFailureReason::None;
  ErrorText.clear();
  Response.reset();

  if (FString Why = Validate(); !Why.empty()) {
    // Posted rather than called, so the handler does not run inside ProcessRequest. Status stays
    // Processing until the task runs, and another start is refused meanwhile.
    FGameThreadQueue::Get().Post([Self, ThisGeneration, Why = std::move(Why)] {
      Self->Complete(ThisGeneration, {nullptr, EHttpFailureReason::InvalidRequest, Why});
    });
    return false;
  }

  // Everything is copied, so setters called while the transfer runs affect only a later run.
  auto NewTransfer = std::make_shared<kelvo::http::FHttpTransfer>();
  NewTransfer->Id = ThisGeneration;
  NewTransfer->Url = Url;
  NewTransfer->Verb = Verb;
  for (const auto& [Name, Value] : Headers)
    // libcurl drops a header written "Name:"; "Name;" sends it empty.
    NewTransfer->HeaderLines.push_back(Value.empty() ? Name + ";" : Name + ": " + Value);
  // libcurl would announce a form ("application/x-www-form-urlencoded") for
  // a body that names no type; a request without one sends none.
  if (!Headers.Contains("Content-Type")) NewTransfer->HeaderLines.push_back("Content-Type:");
  NewTransfer->Body = Content;
  NewTransfer->ConnectTimeoutSeconds = ConnectTimeoutSeconds;
  NewTransfer->StallTimeoutSeconds = StallTimeoutSeconds;
  NewTransfer->TotalTimeoutSeconds = TotalTimeoutSeconds;
  NewTransfer->CaFile = CaFile;
  NewTransfer->MaxResponseBytes = MaxResponseBytes;

  // The transfer keeps the request alive until its completion has been
  // delivered; progress does not.
  const std::weak_ptr<FHttpRequest> Weak = Self;
  auto Progress = std::make_shared<FProgressState>();
  NewTransfer->OnProgress = [Weak, ThisGeneration, Progress](uint64 Sent, uint64 Received) {
    Progress->Sent = Sent;
    Progress->Received = Received;
    if (Progress->bPosted.exchange(true)) return;  // one report waits already: it reads the latest numbers
    FGameThreadQueue::Get().Post([Weak, ThisGeneration, Progress] {
      // Cleared before the numbers are read, so a change that comes in between posts a new task.
      // Cleared afterwards, the last change could go unreported.
      Progress->bPosted = false;
      if (const FHttpRequestPtr Request = Weak.lock())
        Request->ReportProgress(ThisGeneration, Progress->Sent.load(), Progress->Received.load());
    });
  };
  // The transfer owns the request through Self while the request holds the transfer weakly, so the
  // two form no ownership cycle.
  NewTransfer->OnDone = [Self, ThisGeneration](kelvo::http::FTransferResult Result) {
    FGameThreadQueue::Get().Post([Self, ThisGeneration, Result = std::move(Result)]() mutable {
      Self->Complete(ThisGeneration, std::move(Result));
    });
  };
  Transfer = NewTransfer;
  FHttpModule::Get().GetWorker().Start(std::move(NewTransfer));
  return true;
}

void FHttpRequest::CancelRequest() {
  if (Status != EHttpRequestStatus::Processing) return;
  if (const std::shared_ptr<kelvo::http::FHttpTransfer> Running = Transfer.lock()) {
    Running->bCancelRequested = true;
    FHttpModule::Get().GetWorker().Wake();
  }
  // Reported at once, whatever the worker has done meanwhile.
  const FHttpRequestPtr Self = shared_from_this();
  const uint64 ThisGeneration = Generation;
  FGameThreadQueue::Get().Post([Self, ThisGeneration] {
    Self->Complete(ThisGeneration, {nullptr, EHttpFailureReason::Cancelled, "The request was cancelled"});
  });
  // From here until Complete, progress and any result other than Cancelled are dropped, even a
  // whole reply that is already queued.
  bCancelPending = true;
}

void FHttpRequest::ReportProgress(uint64 ForGeneration, uint64 Sent, uint64 Received) {
  if (ForGeneration != Generation || Status != EHttpRequestStatus::Processing || bCancelPending) return;
  OnProgress.ExecuteIfBound(shared_from_this(), Sent, Received);
}

void FHttpRequest::Complete(uint64 ForGeneration, kelvo::http::FTransferResult Result) {
  // After a cancel both the task posted there and the worker's own report may arrive. The first
  // ends Processing and the second stops here, by its status or, if the handler has restarted the
  // request, by its number.
  if (ForGeneration != Generation || Status != EHttpRequestStatus::Processing) return;
  if (bCancelPending && Result.FailureReason != EHttpFailureReason::Cancelled) return;
  bCancelPending = false;
  Transfer.reset();
  Response = std::move(Result.Response);
  // The presence of a response alone decides success, so a reply with status 404 succeeds too.
  FailureReason = Response ? EHttpFailureReason::None : Result.FailureReason;
  ErrorText = Response ? FString() : std::move(Result.ErrorText);
  Status = Response ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed;
  if (FailureReason == EHttpFailureReason::InvalidRequest)
    KELVO_LOG(LogHttp, Warning, "A request was refused before sending: %s", ErrorText.c_str());
  else if (!Response && FailureReason != EHttpFailureReason::Cancelled)
    KELVO_LOG(LogHttp, Warning, "%s %s failed (%s): %s", Verb.c_str(), HostOf(Url).c_str(), LexToString(FailureReason),
              ErrorText.c_str());
  // A handler may start this request again: hand it what this run produced.
  const FHttpResponsePtr Delivered = Response;
  OnComplete.ExecuteIfBound(shared_from_this(), Delivered, Delivered != nullptr);
}
