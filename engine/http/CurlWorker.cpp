/*
 * Supplies the HTTP side of the shared curl worker: how one request becomes an easy handle, how
 * the reply is collected, and how its end becomes an FTransferResult. The worker calls Configure
 * first; libcurl then calls the static callbacks on the worker thread, each finding its object
 * through the user pointer; Completed finally turns the collected data into a response or an
 * error. The object must keep its address from Configure on, because libcurl holds pointers into
 * it.
 */
#include "engine/http/CurlWorker.h"

#include "engine/http/CurlMultiWorkerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvo::http {
namespace {

// The negated test also catches NaN, so zero, negative and NaN all give 0, which libcurl takes as
// "no limit" for the total time and as its default for connecting. The cap of 1e9 fits a 32-bit
// long; 1.5 seconds gives 1500.
long ToMilliseconds(double Seconds) {
  if (!(Seconds > 0)) return 0;
  return static_cast<long>(std::min(Seconds * 1000.0, 1.0e9));
}

EHttpFailureReason ReasonFor(CURLcode Code) {
  // TLS codes are sorted out first, because the default below would report them as connection
  // errors.
  if (kelvo::http::IsCurlTlsFailure(Code)) return EHttpFailureReason::TlsError;
  switch (Code) {
    case CURLE_OPERATION_TIMEDOUT:
      return EHttpFailureReason::TimedOut;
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

// State of one running request. The worker holds it by unique_ptr, so growing its list moves the
// pointer and not the object.
struct FHttpCurlActive {
  std::shared_ptr<FHttpTransfer> Transfer;
  FCurlEasyPtr Easy;
  FCurlSlistPtr Headers;
  // libcurl writes its message here during the transfer; an empty first character means it had
  // nothing to say.
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  FString Body;
  TMap<FString, FString> ResponseHeaders;
  // Counts header bytes of all replies in the transfer, interim ones included; a new status line
  // clears the map but not this count.
  uint64 ReceivedHeaderBytes = 0;
  // Tells Completed that the limit caused the abort, since libcurl reports only a write error.
  bool bTooLarge = false;
  curl_off_t LastSent = -1;
  curl_off_t LastReceived = -1;

  // Headers and body share one limit, and 0 means none. With a limit of 100, 40 header bytes and
  // 50 body bytes, 10 more are accepted and 11 are not.
  bool WouldExceed(uint64 More) const {
    const uint64 Max = Transfer->MaxResponseBytes;
    return Max != 0 && Body.size() + ReceivedHeaderBytes + More > Max;
  }

  static size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FHttpCurlActive*>(User);
    const size_t Bytes = Size * Count;
    if (Self->WouldExceed(Bytes)) {
      Self->bTooLarge = true;
      return 0;  // aborts the transfer with a write error
    }
    // The length is passed because the data has no terminating zero and may contain zero bytes.
    Self->Body.append(Data, Bytes);
    return Bytes;
  }

  // libcurl passes one complete header line per call, line ending included.
  static size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FHttpCurlActive*>(User);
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
    // Repeated headers are joined in order of arrival: two values "a" and "b" become "a, b".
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
    auto* Self = static_cast<FHttpCurlActive*>(User);
    // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which ReasonFor maps
    // to Cancelled.
    if (Self->Transfer->bCancelRequested.load(std::memory_order_relaxed)) return 1;
    // libcurl calls this often without any progress, so only changed counts are passed on, and
    // nothing before the first byte moves.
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
    // Remembers any failure: a later success cannot turn bOk back to true, and the remaining
    // options are still tried.
    auto Set = [&bOk](CURLcode Code) { bOk = bOk && Code == CURLE_OK; };
    Set(curl_easy_setopt(E, CURLOPT_URL, T.Url.c_str()));
    Set(curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https"));
    // Redirects are not followed; the caller gets the 3xx reply itself.
    Set(curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 0L));
    // Keeps libcurl from using signals for timeouts, which do not suit a program with several
    // threads.
    Set(curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L));
    Set(curl_easy_setopt(E, CURLOPT_NOPROXY, NoProxyList().c_str()));
    Set(curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorBuffer));
    // The worker's FinishDone gets back from the easy handle to this object through this pointer.
    Set(curl_easy_setopt(E, CURLOPT_PRIVATE, this));

    Set(curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(T.ConnectTimeoutSeconds)));
    if (T.StallTimeoutSeconds > 0) {
      Set(curl_easy_setopt(E, CURLOPT_LOW_SPEED_LIMIT, 1L));
      // libcurl counts whole seconds here, so the value is rounded up to at least 1: 0.2 becomes 1
      // and 2.5 becomes 3. The transfer ends when it stays below 1 byte per second for that long.
      Set(curl_easy_setopt(E, CURLOPT_LOW_SPEED_TIME,
                           static_cast<long>(std::max(1.0, std::ceil(T.StallTimeoutSeconds)))));
    }
    Set(curl_easy_setopt(E, CURLOPT_TIMEOUT_MS, ToMilliseconds(T.TotalTimeoutSeconds)));

    Set(curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L));
    // The value 2 requires the certificate to match the host name.
    Set(curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!T.CaFile.empty()) Set(curl_easy_setopt(E, CURLOPT_CAINFO, T.CaFile.c_str()));

    // A body decides the branch as much as the verb does: a GET with a body is sent through the
    // POST fields below.
    const bool bHasBody = !T.Body.empty();
    if (T.Verb == "GET" && !bHasBody) {
      Set(curl_easy_setopt(E, CURLOPT_HTTPGET, 1L));
    } else if (T.Verb == "HEAD" && !bHasBody) {
      Set(curl_easy_setopt(E, CURLOPT_NOBODY, 1L));
    } else if (T.Verb == "POST" || T.Verb == "PUT" || bHasBody) {
      // The explicit size allows zero bytes in the body and gives an empty POST a length of 0.
      Set(curl_easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(T.Body.size())));
      // libcurl does not copy these bytes, so the body must stay unchanged until the transfer
      // ends; the Transfer pointer keeps it alive.
      Set(curl_easy_setopt(E, CURLOPT_POSTFIELDS, T.Body.data()));
      // POST fields imply the verb POST, so any other verb has to be put in its place.
      if (T.Verb != "POST") Set(curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, T.Verb.c_str()));
    } else {
      Set(curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, T.Verb.c_str()));
    }

    for (const FString& Line : T.HeaderLines) bOk = bOk && AppendToSlist(Headers, Line.c_str());
    // No "Expect: 100-continue" round trip before a body.
    bOk = bOk && AppendToSlist(Headers, "Expect:");
    // Set after the last line is appended. libcurl keeps the pointer and makes no copy, which is
    // why the list is a member.
    Set(curl_easy_setopt(E, CURLOPT_HTTPHEADER, Headers.get()));

    Set(curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &FHttpCurlActive::OnBody));
    Set(curl_easy_setopt(E, CURLOPT_WRITEDATA, this));
    Set(curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &FHttpCurlActive::OnHeader));
    Set(curl_easy_setopt(E, CURLOPT_HEADERDATA, this));
    Set(curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &FHttpCurlActive::OnProgress));
    Set(curl_easy_setopt(E, CURLOPT_XFERINFODATA, this));
    // Progress calls are off by default; without this line OnProgress would not run, and
    // cancelling would wait for the worker's next look at the flags.
    Set(curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L));
    return bOk;
  }

  FTransferResult Refused(bool bConfigureFailed) const {
    if (!bConfigureFailed) return {nullptr, EHttpFailureReason::ConnectionError, "The transfer could not be set up"};
    return {nullptr, EHttpFailureReason::InvalidRequest,
            ErrorBuffer[0] ? FString(ErrorBuffer) : FString("The transfer could not be set up")};
  }

  // Any complete reply counts as success here, a 404 too; the caller judges the status. Body and
  // headers are moved out, so this may run only once per transfer.
  FTransferResult Completed(CURLcode Code) {
    FTransferResult Result;
    if (Code == CURLE_OK) {
      long Status = 0;
      curl_easy_getinfo(Easy.get(), CURLINFO_RESPONSE_CODE, &Status);
      Result.Response =
          std::make_shared<FHttpResponse>(static_cast<int32>(Status), std::move(ResponseHeaders), std::move(Body));
    } else if (bTooLarge) {
      Result.FailureReason = EHttpFailureReason::ResponseTooLarge;
      Result.ErrorText = "The reply is larger than the request allows";
    } else {
      Result.FailureReason = ReasonFor(Code);
      // A cancel request wins over the code libcurl gave, so a transfer that times out while being
      // cancelled is reported as cancelled.
      if (Transfer->bCancelRequested.load()) Result.FailureReason = EHttpFailureReason::Cancelled;
      Result.ErrorText = ErrorBuffer[0] ? FString(ErrorBuffer) : FString(curl_easy_strerror(Code));
    }
    return Result;
  }

  // Nothing needs closing before OnDone; the handle and the header list are freed with the object.
  void Release() {}

  static FTransferResult Cancelled() { return {nullptr, EHttpFailureReason::Cancelled, "The request was cancelled"}; }
  static FTransferResult Shutdown(bool bWhileStarting) {
    return {nullptr, EHttpFailureReason::Shutdown,
            bWhileStarting ? "The HTTP module is shutting down" : "The HTTP module shut down"};
  }
};

// Generates the worker's code for HTTP in this source, the one place where FHttpCurlActive is
// defined.
template class TCurlMultiWorker<FHttpCurlActive, FHttpTransfer, FTransferResult>;

}  // namespace kelvo::http
