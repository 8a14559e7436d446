/*
 * Answers each GET and PUT on a local port with the failure that the current mode selects. Start
 * binds the port before its thread begins to listen, so Endpoint holds a usable address only once
 * Start has returned true. Handlers run on the server's own threads while the test sets the mode
 * and reads the count, which is why those fields and the stop flag are atomic.
 */
#include "engine/s3/testing/S3FailureServer.h"

#include <chrono>

#include <httplib.h>

namespace kelvo::test {

FS3FailureServer::FS3FailureServer() : Server(std::make_unique<httplib::Server>()) {}

// The flag goes up first: a Stall or Trickle provider leaves its loop only when it sees it, and
// the join would otherwise wait for that provider.
FS3FailureServer::~FS3FailureServer() {
  bStopping = true;
  Server->stop();
  if (Thread.joinable()) Thread.join();
}

bool FS3FailureServer::Start() {
  auto Reply = [this](const httplib::Request&, httplib::Response& Response) {
    ++RequestCount;
    switch (Mode.load()) {
      case EMode::InternalError:
        Response.status = 500;
        Response.set_content(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>InternalError</Code>"
            "<Message>We encountered an internal error. Please try again.</Message></Error>",
            "application/xml");
        return;
      case EMode::Stall:
        Response.set_content_provider(1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink&) {
          while (!bStopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return false;
        });
        return;
      case EMode::TruncatedBody:
        Response.set_content_provider(1000, "application/octet-stream",
                                      [](size_t Offset, size_t, httplib::DataSink& Sink) {
                                        // The first call sends 10 of the 1000 promised bytes; the
                                        // next one comes with Offset 10, and false drops the
                                        // connection 990 bytes short.
                                        if (Offset > 0) return false;
                                        Sink.write("only ten b", 10);
                                        return true;
                                      });
        return;
      case EMode::Garbage:
        Response.set_content("this is not a listing", "text/plain");
        return;
      case EMode::Trickle:
        Response.set_content_provider(100000, "application/octet-stream",
                                      [this](size_t, size_t, httplib::DataSink& Sink) {
                                        // 25 sleeps of 20 ms make half a second a byte, yet a stop
                                        // is noticed within about 20 ms.
                                        for (int Tick = 0; Tick < 25 && !bStopping; ++Tick)
                                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                        return !bStopping && Sink.write("t", 1);
                                      });
        return;
    }
  };
  Server->Get(".*", Reply);
  Server->Put(".*",
              [Reply](const httplib::Request& Request, httplib::Response& Response) { Reply(Request, Response); });
  Server->set_keep_alive_max_count(1);
  Port = Server->bind_to_any_port("127.0.0.1");
  if (Port <= 0) return false;
  Thread = std::thread([this] { Server->listen_after_bind(); });
  while (!Server->is_running()) std::this_thread::yield();
  return true;
}

FString FS3FailureServer::Endpoint() const { return "http://127.0.0.1:" + std::to_string(Port); }

}  // namespace kelvo::test
