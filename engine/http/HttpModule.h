#pragma once
// FHttpModule: the engine's HTTP service. It makes requests with the
// installation's defaults and owns the one worker thread that runs them
// (started with the first request, joined by Shutdown or at process end).

#include <memory>
#include <mutex>

#include "engine/core/String.h"
#include "engine/http/HttpRequest.h"

namespace kelvo::http {
class FCurlWorker;
}

class FHttpModule {
 public:
  static constexpr double DefaultConnectTimeoutSeconds = 30;
  static constexpr double DefaultStallTimeoutSeconds = 60;

  static FHttpModule& Get();

  FHttpModule();
  ~FHttpModule();
  FHttpModule(const FHttpModule&) = delete;
  FHttpModule& operator=(const FHttpModule&) = delete;

  // A new request carrying the defaults below.
  FHttpRequestPtr CreateRequest() const;

  // Defaults of new requests. An empty CA file trusts the system's authorities.
  void SetDefaultCaFile(FString Path) { DefaultCaFile = std::move(Path); }
  const FString& GetDefaultCaFile() const noexcept { return DefaultCaFile; }
  void SetDefaultConnectTimeout(double Seconds) { DefaultConnectTimeout = Seconds; }
  void SetDefaultStallTimeout(double Seconds) { DefaultStallTimeout = Seconds; }

  // Ends every request in flight (their completions fire with the reason
  // Shutdown on the next game-thread drain) and joins the worker thread. The
  // next request starts a new worker.
  void Shutdown();

 private:
  friend class FHttpRequest;
  kelvo::http::FCurlWorker& GetWorker();

  FString DefaultCaFile;
  double DefaultConnectTimeout = DefaultConnectTimeoutSeconds;
  double DefaultStallTimeout = DefaultStallTimeoutSeconds;
  std::mutex WorkerMutex;
  std::unique_ptr<kelvo::http::FCurlWorker> Worker;
};
