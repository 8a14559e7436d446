#pragma once
// A small local double for the failures the S3 server cannot make (tests
// only): every request gets the reply of the current mode. On 127.0.0.1 and
// a free port, for the life of the object.

#include <atomic>
#include <memory>
#include <thread>

#include "engine/core/String.h"

namespace httplib {
class Server;
}

namespace kelvo::test {

class FS3FailureServer {
 public:
  enum class EMode {
    // 500 with an S3 error body.
    InternalError,
    // Headers of a 200 with a body that never comes (until the server stops).
    Stall,
    // A 200 that promises more bytes than it sends, then closes.
    TruncatedBody,
    // A 200 whose body is not XML at all.
    Garbage,
    // A 200 of 100,000 bytes that come two a second: never a stall, never done.
    Trickle,
  };

  FS3FailureServer();
  ~FS3FailureServer();
  FS3FailureServer(const FS3FailureServer&) = delete;
  FS3FailureServer& operator=(const FS3FailureServer&) = delete;

  bool Start();
  void SetMode(EMode InMode) { Mode = InMode; }
  FString Endpoint() const;
  int Requests() const { return RequestCount; }

 private:
  std::unique_ptr<httplib::Server> Server;
  std::thread Thread;
  std::atomic<EMode> Mode{EMode::InternalError};
  std::atomic<bool> bStopping{false};
  std::atomic<int> RequestCount{0};
  int Port = 0;
};

}  // namespace kelvo::test
