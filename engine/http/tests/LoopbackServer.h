#pragma once
// An httplib server on 127.0.0.1 and a free port, run on its own thread for
// the life of the object (tests only).

#include <memory>
#include <thread>

#include <httplib.h>

#include "engine/core/String.h"

namespace kelvo::test {

class FLoopbackServer {
 public:
  // Plain HTTP.
  FLoopbackServer() : Server(std::make_unique<httplib::Server>()), Scheme("http") {}
  // HTTPS with the given PEM certificate and key.
  FLoopbackServer(const FString& CertFile, const FString& KeyFile)
      : Server(std::make_unique<httplib::SSLServer>(CertFile.c_str(), KeyFile.c_str())), Scheme("https") {}
  ~FLoopbackServer() { Stop(); }
  FLoopbackServer(const FLoopbackServer&) = delete;
  FLoopbackServer& operator=(const FLoopbackServer&) = delete;

  // Register handlers before Start.
  httplib::Server& Routes() { return *Server; }

  bool Start() {
    if (!Server->is_valid()) return false;
    // One request per connection: a kept-alive client would hold Stop up.
    Server->set_keep_alive_max_count(1);
    Port = Server->bind_to_any_port("127.0.0.1");
    if (Port <= 0) return false;
    Thread = std::thread([this] { Server->listen_after_bind(); });
    // The socket listens already; waiting for the accept loop makes a quick
    // Stop reach it.
    while (!Server->is_running()) std::this_thread::yield();
    return true;
  }
  void Stop() {
    Server->stop();
    if (Thread.joinable()) Thread.join();
  }

  int GetPort() const { return Port; }
  FString Url(const FString& Path) const { return Scheme + "://127.0.0.1:" + std::to_string(Port) + Path; }

 private:
  std::unique_ptr<httplib::Server> Server;
  FString Scheme;
  int Port = 0;
  std::thread Thread;
};

}  // namespace kelvo::test
