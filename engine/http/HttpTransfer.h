#pragma once
// One request as the worker thread sees it: a snapshot taken when the request
// starts, and the two callbacks through which the worker reports. Internal to
// engine/http.

#include <atomic>
#include <functional>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/http/HttpResponse.h"

enum class EHttpFailureReason : uint8 {
  None,
  // Refused before anything was sent: bad URL, verb or header.
  InvalidRequest,
  // No connection, or the connection broke before a whole reply arrived.
  ConnectionError,
  // Connect time-out, stall time-out or the overall time-out.
  TimedOut,
  // The peer's certificate or the TLS handshake was refused.
  TlsError,
  ResponseTooLarge,
  Cancelled,
  // The HTTP module shut down with the request in flight.
  Shutdown,
};

const char* LexToString(EHttpFailureReason Reason) noexcept;

namespace kelvo::http {

struct FTransferResult {
  // Null when no complete reply arrived.
  FHttpResponsePtr Response;
  EHttpFailureReason FailureReason = EHttpFailureReason::None;
  // libcurl's description of the failure; never holds request data.
  FString ErrorText;
};

struct FHttpTransfer {
  uint64 Id = 0;
  FString Url;
  FString Verb;
  // "Name: value" lines.
  std::vector<FString> HeaderLines;
  FString Body;
  double ConnectTimeoutSeconds = 0;
  double StallTimeoutSeconds = 0;
  double TotalTimeoutSeconds = 0;
  FString CaFile;
  uint64 MaxResponseBytes = 0;

  // Set from any thread; the worker stops the transfer at its next look.
  std::atomic<bool> bCancelRequested{false};

  // Worker thread: bytes sent and received so far, called when they change.
  std::function<void(uint64 BytesSent, uint64 BytesReceived)> OnProgress;
  // Worker thread, exactly once (also on cancel and shutdown).
  std::function<void(FTransferResult Result)> OnDone;
};

}  // namespace kelvo::http
