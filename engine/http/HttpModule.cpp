#include "engine/http/HttpModule.h"

#include <mutex>

#include <curl/curl.h>

#include "engine/http/CurlWorker.h"

FHttpModule& FHttpModule::Get() {
  static FHttpModule Module;
  return Module;
}

FHttpModule::FHttpModule() {
  // Before any thread uses libcurl; never undone, other libraries may share it.
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

FHttpModule::~FHttpModule() { Shutdown(); }

FHttpRequestPtr FHttpModule::CreateRequest() const {
  auto Request = std::make_shared<FHttpRequest>();
  Request->SetCaFile(DefaultCaFile);
  Request->SetConnectTimeout(DefaultConnectTimeout);
  Request->SetStallTimeout(DefaultStallTimeout);
  return Request;
}

kelvo::http::FCurlWorker& FHttpModule::GetWorker() {
  const std::lock_guard Lock(WorkerMutex);
  if (!Worker) Worker = std::make_unique<kelvo::http::FCurlWorker>();
  return *Worker;
}

void FHttpModule::Shutdown() {
  std::unique_ptr<kelvo::http::FCurlWorker> Stopping;
  {
    const std::lock_guard Lock(WorkerMutex);
    Stopping.swap(Worker);
  }
  // Joined outside the lock: the worker's reports do not need it.
  Stopping.reset();
}
