#pragma once
// One signed S3 request as the kit's worker thread runs it. Internal to
// engine/s3: the client and the transfer manager fill it, the worker reports
// through its callbacks on its own thread.

#include <atomic>
#include <functional>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::s3 {

enum class ES3TransportFailure : uint8 {
  None,
  Refused,
  Connection,
  TimedOut,
  Tls,
  Cancelled,
  Truncated,
  LocalFile,
  Shutdown
};

struct FS3TransferResult {
  ES3TransportFailure Failure = ES3TransportFailure::None;
  // libcurl's description of a failure; never holds a key or a credential.
  FString ErrorText;
  int32 Status = 0;
  TMap<FString, FString> Headers;
  // The reply's body, unless it went to DownloadFile (an error reply is always kept here).
  FString Body;
};

struct FS3Transfer {
  FString Method = "GET";
  FString Url;
  // "Name: value" lines, signed with the rest of the request.
  std::vector<FString> HeaderLines;
  // "aws:amz:<region>:s3" for libcurl's own signing.
  FString SigV4Provider;
  FString AccessKeyId;
  FString SecretKey;
  FString CaFile;
  FString CaPath;
  long ConnectTimeoutMs = 0;
  // No bytes for this long fails the transfer; never a limit on the whole transfer.
  long StallTimeoutMs = 0;
  long LowSpeedLimit = 1;
  long TotalTimeoutMs = 0;
  // With both set, a transfer may take TransferBaseMs plus the time its bytes
  // (both ways, so far) take at FloorBytesPerSecond: one whose average rate
  // falls below the floor is cut, however steadily it trickles. Uploads also
  // get that allowance for their whole file as a hard limit.
  long TransferBaseMs = 0;
  double FloorBytesPerSecond = 0;
  bool bTcpKeepAlive = false;
  long TcpKeepAliveSeconds = 30;

  // A file whose bytes are the request body (PUT).
  FString UploadFile;
  // A 2xx reply's body goes to this file (made by the caller, written from the start).
  FString DownloadFile;
  // Replies kept in memory are refused beyond this size.
  uint64 MaxBodyBytes = 16u * 1024 * 1024;

  std::atomic<bool> bCancelRequested{false};

  // Worker thread: bytes so far and the total when known (0 otherwise).
  std::function<void(uint64 Done, uint64 Total)> OnProgress;
  // Worker thread, exactly once.
  std::function<void(FS3TransferResult Result)> OnDone;
};

}  // namespace kelvo::s3
