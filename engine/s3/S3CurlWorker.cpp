/*
 * Carries one S3 request through a libcurl easy handle, streams its body to or from local files,
 * and turns the way it ended into an FS3TransferResult. Configure opens the files and sets the
 * options before the transfer starts. libcurl then calls back into the same FS3CurlActive for
 * body, header and progress data. A callback can stop the transfer only through its return value,
 * so some leave a flag behind, and Completed reads those flags to name the real cause. The worker
 * template is instantiated at the end, once the per-transfer type is complete.
 */
#include "engine/s3/S3CurlWorker.h"

#include "engine/http/CurlMultiWorkerImpl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <sys/stat.h>

namespace kelvo::s3 {
namespace {

// unique_ptr runs this only for a non-null file, which fclose requires. The result of fclose is
// dropped, so Completed flushes the download first to learn of a late write failure.
struct FFileCloser {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};
using FFilePtr = std::unique_ptr<std::FILE, FFileCloser>;

// Codes with no case of their own count as Connection. Completed asks here only after its own
// flags, because a callback that stops a transfer leaves just a general libcurl code.
ES3TransportFailure FailureFor(CURLcode Code) {
  if (kelvo::http::IsCurlTlsFailure(Code)) return ES3TransportFailure::Tls;
  switch (Code) {
    case CURLE_OPERATION_TIMEDOUT:
      return ES3TransportFailure::TimedOut;
    case CURLE_PARTIAL_FILE:
      return ES3TransportFailure::Truncated;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return ES3TransportFailure::Refused;
    case CURLE_ABORTED_BY_CALLBACK:
      return ES3TransportFailure::Cancelled;
    case CURLE_READ_ERROR:
      return ES3TransportFailure::LocalFile;
    default:
      return ES3TransportFailure::Connection;
  }
}

}  // namespace

// State of one transfer. libcurl keeps the address of this object and of ErrorBuffer, so it must
// neither move nor be destroyed while Easy is in use. Headers must last as long, because libcurl
// does not copy the list.
struct FS3CurlActive {
  std::shared_ptr<FS3Transfer> Transfer;
  kelvo::http::FCurlEasyPtr Easy;
  kelvo::http::FCurlSlistPtr Headers;
  FFilePtr UploadFile;
  FFilePtr DownloadFile;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  FS3TransferResult Result;
  bool bTooLarge = false;
  bool bWriteFailed = false;
  // Cut for moving too slowly on average.
  bool bTooSlow = false;
  std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
  // Starts at -1 so that a first report of 0 bytes already counts as a change and reaches the
  // listener.
  curl_off_t LastDone = -1;
  curl_off_t UploadSize = 0;

  bool IsSuccessStatus() const {
    long Status = 0;
    curl_easy_getinfo(Easy.get(), CURLINFO_RESPONSE_CODE, &Status);
    return Status >= 200 && Status < 300;
  }

  // Only a 2xx body goes to the file; an error reply stays in memory, where its text can still be
  // read. Returning fewer bytes than were offered makes libcurl abort, and the flag set beforehand
  // tells Completed why. A body of exactly MaxBodyBytes is still accepted.
  static size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FS3CurlActive*>(User);
    const size_t Bytes = Size * Count;
    if (Self->DownloadFile && Self->IsSuccessStatus()) {
      if (std::fwrite(Data, 1, Bytes, Self->DownloadFile.get()) != Bytes) {
        Self->bWriteFailed = true;
        return 0;
      }
      return Bytes;
    }
    if (Self->Result.Body.size() + Bytes > Self->Transfer->MaxBodyBytes) {
      Self->bTooLarge = true;
      return 0;
    }
    Self->Result.Body.append(Data, Bytes);
    return Bytes;
  }

  static size_t OnRead(char* Buffer, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FS3CurlActive*>(User);
    const size_t Read = std::fread(Buffer, 1, Size * Count, Self->UploadFile.get());
    // A return of 0 means the end of the body to libcurl, so a failed read has to be told apart
    // from the end of the file here.
    if (Read == 0 && std::ferror(Self->UploadFile.get())) return CURL_READFUNC_ABORT;
    return Read;
  }

  static size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* Self = static_cast<FS3CurlActive*>(User);
    const size_t Bytes = Size * Count;
    const std::string_view Line = kelvo::str::TrimStartAndEnd(std::string_view(Data, Bytes));
    // A status line begins a new header block. Clearing the map drops the headers of an interim
    // reply such as 100, so only those of the last reply remain.
    if (Line.starts_with("HTTP/")) {
      Self->Result.Headers.Empty();
      return Bytes;
    }
    const size_t Colon = Line.find(':');
    // Skips the blank line that ends the block and lines without a name. Once the map holds more
    // than 200 entries further headers are ignored, but the transfer goes on.
    if (Colon == std::string_view::npos || Colon == 0) return Bytes;
    if (Self->Result.Headers.Num() > 200) return Bytes;
    Self->Result.Headers.Add(FString(kelvo::str::TrimStartAndEnd(Line.substr(0, Colon))),
                             FString(kelvo::str::TrimStartAndEnd(Line.substr(Colon + 1))));
    return Bytes;
  }

  // Milliseconds the bytes moved so far may have taken; unlimited without a floor.
  double AllowedMs(curl_off_t Bytes) const {
    // The negated test makes zero, a negative rate and NaN all mean "no floor". With
    // TransferBaseMs 5000 and a floor of 1000 bytes a second, 20000 bytes may take 5000 + 20000 =
    // 25000 ms.
    if (!(Transfer->FloorBytesPerSecond > 0)) return std::numeric_limits<double>::infinity();
    return static_cast<double>(Transfer->TransferBaseMs) +
           static_cast<double>(Bytes) * 1000.0 / Transfer->FloorBytesPerSecond;
  }

  static int OnProgress(void* User, curl_off_t DownTotal, curl_off_t DownNow, curl_off_t UpTotal, curl_off_t UpNow) {
    auto* Self = static_cast<FS3CurlActive*>(User);
    // A non-zero return makes libcurl abort, so a cancel request takes effect at the next progress
    // call. Relaxed order is enough because the flag publishes no other data.
    if (Self->Transfer->bCancelRequested.load(std::memory_order_relaxed)) return 1;
    // libcurl calls in at least once a second, also while nothing moves.
    if (Self->Transfer->TransferBaseMs > 0) {
      const double Elapsed =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Self->Started).count();
      // With a base of 5000 ms and a floor of 1000 bytes a second, 4000 bytes after 10000 ms are
      // cut, since only 9000 ms were allowed. Connecting counts too, as Started is set in
      // Configure.
      if (Elapsed > Self->AllowedMs(std::max<curl_off_t>(DownNow, 0) + std::max<curl_off_t>(UpNow, 0))) {
        Self->bTooSlow = true;
        return 1;
      }
    }
    const bool bUpload = Self->UploadFile != nullptr;
    const curl_off_t Done = bUpload ? UpNow : DownNow;
    const curl_off_t Total = bUpload ? (UpTotal > 0 ? UpTotal : Self->UploadSize) : DownTotal;
    if (Done != Self->LastDone && Self->Transfer->OnProgress) {
      Self->LastDone = Done;
      Self->Transfer->OnProgress(static_cast<uint64>(Done), static_cast<uint64>(std::max<curl_off_t>(Total, 0)));
    }
    return 0;
  }

  // False with Result filled when the transfer cannot start.
  bool Configure() {
    const FS3Transfer& T = *Transfer;
    Started = std::chrono::steady_clock::now();
    if (!T.UploadFile.empty()) {
      struct stat St {};
      UploadFile.reset(std::fopen(T.UploadFile.c_str(), "rb"));
      // fstat looks at the open file rather than the path, so the size belongs to the file being
      // read. Only a regular file passes: a directory can be opened too, but has no bytes to send.
      if (!UploadFile || ::fstat(::fileno(UploadFile.get()), &St) != 0 || !S_ISREG(St.st_mode)) {
        Result = {ES3TransportFailure::LocalFile, "The file to send cannot be read"};
        return false;
      }
      UploadSize = St.st_size;
    }
    if (!T.DownloadFile.empty()) {
      // Opening empties the file before any status is known, so after an error reply it is left
      // empty.
      DownloadFile.reset(std::fopen(T.DownloadFile.c_str(), "wb"));
      if (!DownloadFile) {
        Result = {ES3TransportFailure::LocalFile, "The local file cannot be written"};
        return false;
      }
    }
    CURL* E = Easy.get();
    bool bOk = true;
    // Every call passed to Set still runs after a failure, but bOk stays false from the first one
    // on.
    auto Set = [&bOk](CURLcode Code) { bOk = bOk && Code == CURLE_OK; };
    Set(curl_easy_setopt(E, CURLOPT_URL, T.Url.c_str()));
    // Keys are sent exactly as named: no "." or ".." squashing.
    Set(curl_easy_setopt(E, CURLOPT_PATH_AS_IS, 1L));
    Set(curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https"));
    Set(curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 0L));
    // Keeps libcurl from using signals for timeouts, which does not work well in a process with
    // several threads.
    Set(curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L));
    Set(curl_easy_setopt(E, CURLOPT_NOPROXY, kelvo::http::NoProxyList().c_str()));
    Set(curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorBuffer));
    Set(curl_easy_setopt(E, CURLOPT_PRIVATE, this));
    Set(curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, T.ConnectTimeoutMs));
    if (T.StallTimeoutMs > 0) {
      Set(curl_easy_setopt(E, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, T.LowSpeedLimit)));
      // libcurl takes whole seconds here, so the time is rounded up: 1500 ms becomes 2 s.
      Set(curl_easy_setopt(E, CURLOPT_LOW_SPEED_TIME, std::max(1L, (T.StallTimeoutMs + 999) / 1000)));
    }
    long TotalMs = T.TotalTimeoutMs;
    if (T.TransferBaseMs > 0 && UploadFile) {
      // The whole file at the floor rate, with room for the reply.
      const double Whole = std::min(AllowedMs(UploadSize) + static_cast<double>(T.TransferBaseMs), 1e12);
      // The shorter limit wins, and 0 means none was set. With a base of 5000 ms, a floor of 1000
      // bytes a second and a 20000-byte file, Whole is 25000 + 5000 = 30000 ms. That replaces a
      // total of 60000 but not one of 10000.
      if (TotalMs == 0 || Whole < static_cast<double>(TotalMs)) TotalMs = static_cast<long>(Whole);
    }
    Set(curl_easy_setopt(E, CURLOPT_TIMEOUT_MS, TotalMs));
    Set(curl_easy_setopt(E, CURLOPT_TCP_KEEPALIVE, T.bTcpKeepAlive ? 1L : 0L));
    if (T.bTcpKeepAlive) {
      Set(curl_easy_setopt(E, CURLOPT_TCP_KEEPIDLE, std::max(1L, T.TcpKeepAliveSeconds)));
      Set(curl_easy_setopt(E, CURLOPT_TCP_KEEPINTVL, std::max(1L, T.TcpKeepAliveSeconds)));
    }
    Set(curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L));
    Set(curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!T.CaFile.empty()) Set(curl_easy_setopt(E, CURLOPT_CAINFO, T.CaFile.c_str()));
    if (!T.CaPath.empty()) Set(curl_easy_setopt(E, CURLOPT_CAPATH, T.CaPath.c_str()));

    // libcurl signs the request itself (AWS Signature Version 4).
    Set(curl_easy_setopt(E, CURLOPT_AWS_SIGV4, T.SigV4Provider.c_str()));
    Set(curl_easy_setopt(E, CURLOPT_USERNAME, T.AccessKeyId.c_str()));
    Set(curl_easy_setopt(E, CURLOPT_PASSWORD, T.SecretKey.c_str()));

    if (T.Method == "GET") {
      Set(curl_easy_setopt(E, CURLOPT_HTTPGET, 1L));
    } else if (T.Method == "HEAD") {
      Set(curl_easy_setopt(E, CURLOPT_NOBODY, 1L));
    } else if (T.Method == "PUT" && UploadFile) {
      Set(curl_easy_setopt(E, CURLOPT_UPLOAD, 1L));
      Set(curl_easy_setopt(E, CURLOPT_READFUNCTION, &FS3CurlActive::OnRead));
      Set(curl_easy_setopt(E, CURLOPT_READDATA, this));
      Set(curl_easy_setopt(E, CURLOPT_INFILESIZE_LARGE, UploadSize));
    } else {
      // Changes only the verb and sends no body. A PUT without an upload file comes here too.
      Set(curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, T.Method.c_str()));
    }
    for (const FString& Line : T.HeaderLines) bOk = bOk && kelvo::http::AppendToSlist(Headers, Line.c_str());
    // A name with nothing after the colon removes the header. libcurl then does not hold an upload
    // back to wait for a 100 reply.
    bOk = bOk && kelvo::http::AppendToSlist(Headers, "Expect:");
    Set(curl_easy_setopt(E, CURLOPT_HTTPHEADER, Headers.get()));
    Set(curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &FS3CurlActive::OnBody));
    Set(curl_easy_setopt(E, CURLOPT_WRITEDATA, this));
    Set(curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &FS3CurlActive::OnHeader));
    Set(curl_easy_setopt(E, CURLOPT_HEADERDATA, this));
    Set(curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &FS3CurlActive::OnProgress));
    Set(curl_easy_setopt(E, CURLOPT_XFERINFODATA, this));
    // Progress calls are off by default; without this line neither cancelling nor the speed floor
    // would work.
    Set(curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L));
    if (!bOk)
      Result = {ES3TransportFailure::Refused, ErrorBuffer[0] ? FString(ErrorBuffer) : "The request was refused"};
    return bOk;
  }

  FS3TransferResult Refused(bool /*bConfigureFailed*/) {
    // Configure names its own reason; anything else failed before it.
    if (Result.Failure == ES3TransportFailure::None)
      Result = {ES3TransportFailure::Refused, "The transfer could not be set up"};
    return std::move(Result);
  }

  // An HTTP error is no transport failure: a complete 404 reply gives None with Status 404. A
  // cancel request does not undo a transfer that finished, but it does turn other libcurl failures
  // into Cancelled. Status is 0 when no reply came.
  FS3TransferResult Completed(CURLcode Code) {
    FS3TransferResult Done = std::move(Result);
    long Status = 0;
    curl_easy_getinfo(Easy.get(), CURLINFO_RESPONSE_CODE, &Status);
    Done.Status = static_cast<int32>(Status);
    // fwrite may only have filled a buffer, so a full disk can first show up here, even when
    // libcurl reports success.
    if (DownloadFile && std::fflush(DownloadFile.get()) != 0) bWriteFailed = true;
    if (Code == CURLE_OK && !bWriteFailed) {
      Done.Failure = ES3TransportFailure::None;
    } else if (bWriteFailed) {
      Done.Failure = ES3TransportFailure::LocalFile;
      Done.ErrorText = "The local file could not be written";
    } else if (bTooSlow) {
      Done.Failure = ES3TransportFailure::TimedOut;
      Done.ErrorText = "The transfer moved too slowly to finish in its time";
    } else if (bTooLarge) {
      Done.Failure = ES3TransportFailure::Refused;
      Done.ErrorText = "The reply is larger than the kit accepts";
    } else {
      Done.Failure = Transfer->bCancelRequested.load() ? ES3TransportFailure::Cancelled : FailureFor(Code);
      Done.ErrorText = ErrorBuffer[0] ? FString(ErrorBuffer) : FString(curl_easy_strerror(Code));
    }
    return Done;
  }

  void Release() {
    UploadFile.reset();
    DownloadFile.reset();
  }

  static FS3TransferResult Cancelled() { return {ES3TransportFailure::Cancelled, "The transfer was cancelled"}; }
  static FS3TransferResult Shutdown(bool bWhileStarting) {
    return {ES3TransportFailure::Shutdown,
            bWhileStarting ? "The storage client is shutting down" : "The storage client shut down"};
  }
};

// A function-local static is built once, on the first call, even when several threads arrive
// together.
FS3CurlWorker& FS3CurlWorker::Get() {
  static FS3CurlWorker Worker;
  return Worker;
}

}  // namespace kelvo::s3

// This has to stand outside kelvo::s3, because an explicit instantiation must be in a namespace
// that encloses its template.
template class kelvo::http::TCurlMultiWorker<kelvo::s3::FS3CurlActive, kelvo::s3::FS3Transfer,
                                             kelvo::s3::FS3TransferResult>;
