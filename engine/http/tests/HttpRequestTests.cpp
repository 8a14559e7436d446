/*
 * Runs real requests against a loopback server and checks what the delegates, the getters and the
 * log show afterwards. The test thread plays the game thread: it starts requests and then drains
 * FGameThreadQueue itself, so no completion runs until a test pumps. Server handlers run on other
 * threads, which is why the list of seen requests has a mutex and the stalling route waits on a
 * gate. One fixture speaks plain HTTP; the other writes certificates to a temporary folder and
 * serves TLS with them. FHttpModule is one object for the whole process, so a test that changes
 * its state affects those that run after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/http/HttpModule.h"
#include "engine/http/tests/HttpTestSupport.h"
#include "engine/http/tests/LoopbackServer.h"
#include "engine/http/tests/TestCertificates.h"

namespace {

using kelvo::test::FLoopbackServer;
using kelvo::test::PumpGameThreadUntil;

// What the completion delegate saw.
struct FOutcome {
  // A count rather than a flag, so a completion delivered twice shows up as 2.
  int Calls = 0;
  FHttpResponsePtr Response;
  bool bConnected = false;
  std::thread::id Thread;
};

// Binds a recording handler, starts the request, pumps until the first completion and returns a
// copy of the record. The result of ProcessRequest is not looked at, because a refused request
// completes too. When the pump gives up, the check is not fatal and the caller gets Calls 0 and a
// null response.
FOutcome RunToCompletion(const FHttpRequestPtr& Request) {
  // Shared with the lambda, which stays bound to the request after this function returns; a
  // reference to a local would then dangle.
  auto Outcome = std::make_shared<FOutcome>();
  Request->OnProcessRequestComplete().BindLambda(
      [Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
        ++Outcome->Calls;
        Outcome->Response = std::move(Response);
        Outcome->bConnected = bConnected;
        Outcome->Thread = std::this_thread::get_id();
      });
  Request->ProcessRequest();
  EXPECT_TRUE(PumpGameThreadUntil([&] { return Outcome->Calls > 0; }));
  // A second report would land in the queue by now at the latest.
  FGameThreadQueue::Get().Drain();
  return *Outcome;
}

// Goes through CreateRequest because ProcessRequest refuses an object that no shared_ptr owns.
FHttpRequestPtr MakeRequest(const FString& Url, const FString& Verb = "GET") {
  FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
  Request->SetURL(Url);
  Request->SetVerb(Verb);
  return Request;
}

// A handler that holds its reply back until the test releases it.
class FGate {
 public:
  // Called on a server thread. The visitor is counted and announced before the wait, so
  // WaitForVisitor can return while this call still blocks. The 20-second limit keeps a server
  // thread from hanging when a test ends early.
  void Wait() {
    std::unique_lock Lock(Mutex);
    ++Waiting;
    Changed.notify_all();
    Changed.wait_for(Lock, std::chrono::seconds(20), [this] { return bOpen; });
  }
  // Returns at once if a visitor has come before, since Waiting is never counted down; after 20
  // seconds it returns either way.
  void WaitForVisitor() {
    std::unique_lock Lock(Mutex);
    Changed.wait_for(Lock, std::chrono::seconds(20), [this] { return Waiting > 0; });
  }
  // The gate stays open afterwards, so later visitors pass without waiting and a second call
  // changes nothing.
  void Open() {
    const std::lock_guard Lock(Mutex);
    bOpen = true;
    Changed.notify_all();
  }

 private:
  std::mutex Mutex;
  std::condition_variable Changed;
  bool bOpen = false;
  int Waiting = 0;
};

class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the X-Test header into the body, so the reply proves that the request's header arrived.
    Server.Routes().Get("/hello", [this](const httplib::Request& Req, httplib::Response& Res) {
      Note(Req);
      Res.set_header("X-Reply", "yes");
      Res.set_content("hello " + Req.get_header_value("X-Test"), "text/plain");
    });
    // Joins method, type and body with single spaces; a request without a Content-Type therefore
    // shows two spaces in a row, as in "POST  raw".
    auto Echo = [this](const httplib::Request& Req, httplib::Response& Res) {
      Note(Req);
      Res.set_content(Req.method + " " + Req.get_header_value("Content-Type") + " " + Req.body, "text/plain");
    };
    Server.Routes().Post("/echo", Echo);
    Server.Routes().Put("/echo", Echo);
    Server.Routes().Delete("/echo", Echo);
    Server.Routes().Patch("/echo", Echo);
    // The digits in the path become the status code, so "/status/404" answers 404 with a small
    // JSON body.
    Server.Routes().Get(R"(/status/(\d+))", [](const httplib::Request& Req, httplib::Response& Res) {
      Res.status = std::stoi(Req.matches[1]);
      Res.set_content(R"({"message": "refused"})", "application/json");
    });
    // Sends nothing until the gate opens, which leaves the request in flight for as long as a test
    // needs it.
    Server.Routes().Get("/stall", [this](const httplib::Request&, httplib::Response& Res) {
      Gate.Wait();
      Res.set_content("late", "text/plain");
    });
    Server.Routes().Get("/big", [](const httplib::Request&, httplib::Response& Res) {
      Res.set_content(FString(kBigBytes, 'x'), "application/octet-stream");
    });
    ASSERT_TRUE(Server.Start());
  }
  void TearDown() override {
    // Opened before the server stops: a handler still waiting at the gate would otherwise hold its
    // thread for up to 20 seconds.
    Gate.Open();
    Server.Stop();
  }

  // Takes the lock because handlers run on server threads. An entry looks like "GET /hello"; the
  // stall, big and status routes record nothing.
  void Note(const httplib::Request& Req) {
    const std::lock_guard Lock(SeenMutex);
    Seen.push_back(Req.method + " " + Req.path);
  }
  // Moves the list out under the lock, so a test reads its result without racing a handler.
  std::vector<FString> TakeSeen() {
    const std::lock_guard Lock(SeenMutex);
    return std::move(Seen);
  }

  // 3145728 bytes, 48 times the 64 KiB limit that the size test sets.
  static constexpr std::size_t kBigBytes = 3 * 1024 * 1024;
  // The route handlers capture this and use the gate, the mutex and the list, so TearDown has to
  // stop the server before these members are destroyed.
  FGate Gate;
  FLoopbackServer Server;
  std::mutex SeenMutex;
  std::vector<FString> Seen;
};

TEST_F(HttpRequestTest, GetDeliversStatusHeadersAndBodyOnTheGameThread) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/hello"));
  Request->SetHeader("X-Test", "ada");
  const FOutcome Outcome = RunToCompletion(Request);
  EXPECT_EQ(Outcome.Calls, 1);
  EXPECT_EQ(Outcome.Thread, std::this_thread::get_id());
  ASSERT_TRUE(Outcome.bConnected);
  ASSERT_NE(Outcome.Response, nullptr);
  EXPECT_EQ(Outcome.Response->GetResponseCode(), 200);
  EXPECT_EQ(Outcome.Response->GetContentAsString(), "hello ada");
  // The server sent "X-Reply"; the lower-case lookup shows that header names compare without
  // regard to case.
  EXPECT_EQ(Outcome.Response->GetHeader("x-reply"), "yes");
  EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
  EXPECT_EQ(Request->GetResponse(), Outcome.Response);
}

TEST_F(HttpRequestTest, CompletionWaitsForTheGameThreadDrain) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/hello"));
  int Calls = 0;
  Request->OnProcessRequestComplete().BindLambda([&Calls](FHttpRequestPtr, FHttpResponsePtr, bool) { ++Calls; });
  ASSERT_TRUE(Request->ProcessRequest());
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for the worker to post something, but does not drain. The waiting task may be a progress
  // report or the completion; in both cases no delegate may have run and the status must still be
  // Processing.
  while (FGameThreadQueue::Get().Num() == 0 && std::chrono::steady_clock::now() < GiveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Processing);
  ASSERT_TRUE(PumpGameThreadUntil([&] { return Calls > 0; }));
  EXPECT_EQ(Calls, 1);
}

TEST_F(HttpRequestTest, VerbsCarryTheirBodyAndHeaders) {
  struct FCase {
    const char* Verb;
    const char* Body;
    const char* Expected;
  };
  // With an empty body the echo ends in the space that follows the type, hence the trailing spaces
  // expected here.
  const FCase Cases[] = {
      {"POST", R"({"a": 1})", R"(POST application/json {"a": 1})"},
      {"POST", "", "POST application/json "},
      {"PUT", "put-body", "PUT application/json put-body"},
      {"DELETE", "", "DELETE application/json "},
      {"PATCH", "x=1", "PATCH application/json x=1"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(FString(Case.Verb) + " with body '" + Case.Body + "'");
    FHttpRequestPtr Request = MakeRequest(Server.Url("/echo"), Case.Verb);
    Request->SetHeader("Content-Type", "text/plain");
    Request->SetHeader("content-type", "application/json");  // replaces, in any case
    Request->SetContentAsString(Case.Body);
    const FOutcome Outcome = RunToCompletion(Request);
    ASSERT_NE(Outcome.Response, nullptr);
    EXPECT_EQ(Outcome.Response->GetResponseCode(), 200);
    EXPECT_EQ(Outcome.Response->GetContentAsString(), Case.Expected);
  }
}

TEST_F(HttpRequestTest, ARequestThatNamesNoTypeSendsNone) {
  for (const char* Body : {"", "raw"}) {
    SCOPED_TRACE(FString("body '") + Body + "'");
    FHttpRequestPtr Request = MakeRequest(Server.Url("/echo"), "POST");
    Request->SetContentAsString(Body);
    const FOutcome Outcome = RunToCompletion(Request);
    ASSERT_NE(Outcome.Response, nullptr);
    // Two spaces mean that the type between them was empty. Without the bare "Content-Type:" line
    // added by ProcessRequest, libcurl's form type would stand there.
    EXPECT_EQ(Outcome.Response->GetContentAsString(), FString("POST  ") + Body) << "no form type of libcurl's own";
  }
}

TEST_F(HttpRequestTest, RefusalsAreRepliesWithTheirStatus) {
  for (const int Code : {201, 401, 404, 500}) {
    SCOPED_TRACE(Code);
    const FOutcome Outcome = RunToCompletion(MakeRequest(Server.Url("/status/" + std::to_string(Code))));
    EXPECT_TRUE(Outcome.bConnected);
    ASSERT_NE(Outcome.Response, nullptr);
    EXPECT_EQ(Outcome.Response->GetResponseCode(), Code);
    EXPECT_EQ(Outcome.Response->GetContentAsString(), R"({"message": "refused"})");
  }
}

TEST_F(HttpRequestTest, StalledServerTimesOut) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/stall"));
  // The gate stays shut during this test and holds the reply for up to 20 seconds, so the 1-second
  // stall limit ends the transfer first.
  Request->SetStallTimeout(1);
  const FOutcome Outcome = RunToCompletion(Request);
  EXPECT_EQ(Outcome.Calls, 1);
  EXPECT_FALSE(Outcome.bConnected);
  EXPECT_EQ(Outcome.Response, nullptr);
  EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
  EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::TimedOut);
}

TEST_F(HttpRequestTest, NoListenerIsAConnectionError) {
  // Starting and stopping a server yields a well-formed local address on which it no longer
  // listens, so the request passes validation and fails at the connection.
  FLoopbackServer Closed;
  ASSERT_TRUE(Closed.Start());
  const FString Url = Closed.Url("/hello");
  Closed.Stop();
  FHttpRequestPtr Request = MakeRequest(Url);
  const FOutcome Outcome = RunToCompletion(Request);
  EXPECT_FALSE(Outcome.bConnected);
  EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::ConnectionError);
}

TEST_F(HttpRequestTest, RequestsThatCannotStartFailWithoutSendingAnything) {
  struct FCase {
    const char* What;
    FString Url;
    FString Verb;
    FString HeaderName;
    FString HeaderValue;
  };
  // A URL that would work, so in the cases that use it only the verb or the header can cause the
  // refusal.
  const FString Good = Server.Url("/hello");
  const FCase Cases[] = {
      {"empty URL", "", "GET", "", ""},
      {"relative URL", "auth/login", "GET", "", ""},
      {"other scheme", "ftp://127.0.0.1/x", "GET", "", ""},
      {"file scheme", "file:///etc/passwd", "GET", "", ""},
      {"space in URL", Server.Url("/hel lo"), "GET", "", ""},
      {"line break in URL", Server.Url("/hello\r\nX-Evil: 1"), "GET", "", ""},
      {"lower-case verb", Good, "get", "", ""},
      {"verb with a space", Good, "GET /x", "", ""},
      {"header value with a line break", Good, "GET", "X-Test", "a\r\nX-Evil: 1"},
      {"header name with a colon", Good, "GET", "X-Test: y", "z"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FHttpRequestPtr Request = MakeRequest(Case.Url, Case.Verb);
    // An empty HeaderName marks a case that sets no header.
    if (!Case.HeaderName.empty()) Request->SetHeader(Case.HeaderName, Case.HeaderValue);
    auto Outcome = std::make_shared<FOutcome>();
    Request->OnProcessRequestComplete().BindLambda([Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bOk) {
      ++Outcome->Calls;
      Outcome->Response = Response;
      Outcome->bConnected = bOk;
    });
    // The call returns false and the completion still fires, but only once the queue is pumped
    // below.
    EXPECT_FALSE(Request->ProcessRequest());
    ASSERT_TRUE(PumpGameThreadUntil([&] { return Outcome->Calls > 0; }));
    EXPECT_EQ(Outcome->Calls, 1);
    EXPECT_FALSE(Outcome->bConnected);
    EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::InvalidRequest);
  }
  // Several cases point at the live "/hello" route, which records its visitors; an empty list
  // shows that none of them got there.
  EXPECT_TRUE(TakeSeen().empty());
}

TEST_F(HttpRequestTest, CancelEndsARequestInFlightOnce) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/stall"));
  int Calls = 0;
  // Starts as true, so the check below passes only if the handler really ran and received false.
  bool bConnected = true;
  Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr, bool bOk) {
    ++Calls;
    bConnected = bOk;
  });
  ASSERT_TRUE(Request->ProcessRequest());
  // Makes sure the request has reached the server, so the cancel hits a transfer that is under way
  // and not one still waiting to start.
  Gate.WaitForVisitor();
  Request->CancelRequest();
  ASSERT_TRUE(PumpGameThreadUntil([&] { return Calls > 0; }));
  Gate.Open();
  // Let the worker's own report of the abort arrive too.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  FGameThreadQueue::Get().Drain();
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(bConnected);
  EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::Cancelled);
  // Cancelling a finished request changes nothing.
  Request->CancelRequest();
  FGameThreadQueue::Get().Drain();
  EXPECT_EQ(Calls, 1);
}

TEST_F(HttpRequestTest, ProgressReachesTheWholeBodyBeforeCompletion) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/big"));
  std::vector<uint64> Received;
  bool bCompleted = false;
  bool bProgressAfterCompletion = false;
  Request->OnRequestProgress().BindLambda([&](FHttpRequestPtr, uint64, uint64 Bytes) {
    if (bCompleted) bProgressAfterCompletion = true;
    Received.push_back(Bytes);
  });
  const FOutcome Outcome = RunToCompletion(Request);
  // Set once RunToCompletion has returned, so the flag catches a progress report that runs in the
  // drain below.
  bCompleted = true;
  FGameThreadQueue::Get().Drain();
  ASSERT_NE(Outcome.Response, nullptr);
  EXPECT_EQ(Outcome.Response->GetContentAsString().size(), kBigBytes);
  ASSERT_FALSE(Received.empty());
  // Equal neighbours are allowed: a task can read numbers that arrived after its own posting, and
  // the task posted for those numbers then reports them again.
  EXPECT_TRUE(std::is_sorted(Received.begin(), Received.end()));
  // ReportProgress drops reports once the status has left Processing, so finding the full size
  // here means that it was reported before the completion.
  EXPECT_EQ(Received.back(), kBigBytes);
  EXPECT_FALSE(bProgressAfterCompletion);
}

TEST_F(HttpRequestTest, ReplyLargerThanAllowedFails) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/big"));
  // 65536 bytes, far below the 3145728 that the route sends, so the transfer has to fail although
  // the server answers normally.
  Request->SetMaxResponseBytes(64 * 1024);
  const FOutcome Outcome = RunToCompletion(Request);
  EXPECT_EQ(Outcome.Response, nullptr);
  EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::ResponseTooLarge);
}

TEST_F(HttpRequestTest, ShutdownEndsRequestsInFlightAndTheNextRequestStartsAgain) {
  FHttpRequestPtr Stalled = MakeRequest(Server.Url("/stall"));
  ASSERT_TRUE(Stalled->ProcessRequest());
  Gate.WaitForVisitor();
  FHttpModule::Get().Shutdown();
  // No delegate is bound here, so the test watches the status. Shutdown has already joined the
  // worker; its last report waits in the queue and takes effect when pumped.
  ASSERT_TRUE(PumpGameThreadUntil([&] { return Stalled->GetStatus() != EHttpRequestStatus::Processing; }));
  EXPECT_EQ(Stalled->GetFailureReason(), EHttpFailureReason::Shutdown);
  Gate.Open();

  // The old worker is gone, so GetWorker has to create a new one for this request.
  const FOutcome Outcome = RunToCompletion(MakeRequest(Server.Url("/hello")));
  ASSERT_NE(Outcome.Response, nullptr);
  EXPECT_EQ(Outcome.Response->GetResponseCode(), 200);
}

TEST_F(HttpRequestTest, RequestCanBeSentAgainFromItsCompletion) {
  FHttpRequestPtr Request = MakeRequest(Server.Url("/hello"));
  int Calls = 0;
  Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr Self, FHttpResponsePtr, bool) {
    // Complete sets the final status before it calls the handler, so the request may start again
    // from inside it. Only the first call does so; otherwise the request would resend itself
    // without end.
    if (++Calls == 1) {
      EXPECT_TRUE(Self->ProcessRequest());
    }
  });
  ASSERT_TRUE(Request->ProcessRequest());
  ASSERT_TRUE(PumpGameThreadUntil([&] { return Calls == 2; }));
  EXPECT_EQ(TakeSeen(), (std::vector<FString>{"GET /hello", "GET /hello"}));
}

TEST_F(HttpRequestTest, FailureLogNamesOnlyTheHost) {
  FLoopbackServer Closed;
  ASSERT_TRUE(Closed.Start());
  const FString Url = Closed.Url("/Users/uid-123/Models?key=SECRETKEY");
  Closed.Stop();
  // Installed before the request runs, because the failure is logged while RunToCompletion pumps
  // the queue.
  FScopedLogCapture Log;
  FHttpRequestPtr Request = MakeRequest(Url, "POST");
  Request->SetHeader("Authorization", "Bearer TOKEN-42");
  Request->SetContentAsString(R"({"password": "hunter2"})");
  RunToCompletion(Request);
  // Shows that the failure was logged and captured; with an empty log the checks below would pass
  // without proving anything.
  ASSERT_TRUE(Log.Contains("127.0.0.1"));
  for (const char* Secret : {"SECRETKEY", "uid-123", "TOKEN-42", "hunter2", "Authorization"})
    EXPECT_FALSE(Log.Contains(Secret)) << Secret;
}

class HttpTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders.
    Folder = std::filesystem::temp_directory_path() / ("kelvo-http-tls-" + std::to_string(::getpid()));
    ASSERT_TRUE(kelvo::test::WriteTestCertificates(Folder / "trusted", Trusted));
    // A second set of certificates that the server does not use; its authority serves as the wrong
    // one to trust.
    ASSERT_TRUE(kelvo::test::WriteTestCertificates(Folder / "other", Other));
    Server = std::make_unique<FLoopbackServer>(Trusted.ServerCert, Trusted.ServerKey);
    Server->Routes().Get("/hello", [](const httplib::Request&, httplib::Response& Res) {
      Res.set_content("secure hello", "text/plain");
    });
    ASSERT_TRUE(Server->Start());
  }
  void TearDown() override {
    Server.reset();
    // With an error code remove_all reports a failure instead of throwing, so leftover files do
    // not fail the test.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }

  std::filesystem::path Folder;
  kelvo::test::FTestCertificates Trusted;
  kelvo::test::FTestCertificates Other;
  std::unique_ptr<FLoopbackServer> Server;
};

TEST_F(HttpTlsTest, TheServersAuthorityIsTrustedThroughTheCaFile) {
  FHttpRequestPtr Request = MakeRequest(Server->Url("/hello"));
  Request->SetCaFile(Trusted.CaFile);
  const FOutcome Outcome = RunToCompletion(Request);
  ASSERT_NE(Outcome.Response, nullptr) << Request->GetErrorText();
  EXPECT_EQ(Outcome.Response->GetContentAsString(), "secure hello");
}

TEST_F(HttpTlsTest, AnUnknownAuthorityIsRefused) {
  struct FCase {
    const char* What;
    FString CaFile;
  };
  // Neither choice includes the authority behind the server's certificate, so the handshake has to
  // fail before any reply arrives.
  const FCase Cases[] = {{"another authority", Other.CaFile}, {"the system's authorities", ""}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FHttpRequestPtr Request = MakeRequest(Server->Url("/hello"));
    Request->SetCaFile(Case.CaFile);
    const FOutcome Outcome = RunToCompletion(Request);
    EXPECT_EQ(Outcome.Response, nullptr);
    EXPECT_FALSE(Outcome.bConnected);
    EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::TlsError) << Request->GetErrorText();
  }
}

TEST_F(HttpTlsTest, ModuleDefaultCaFileAppliesToNewRequests) {
  FHttpModule::Get().SetDefaultCaFile(Trusted.CaFile);
  FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
  // CreateRequest has already copied the default, so this request keeps its file. Clearing it at
  // once keeps later tests from inheriting the setting, even if a check below ends this one early.
  FHttpModule::Get().SetDefaultCaFile("");
  Request->SetURL(Server->Url("/hello"));
  EXPECT_EQ(Request->GetCaFile(), Trusted.CaFile);
  const FOutcome Outcome = RunToCompletion(Request);
  ASSERT_NE(Outcome.Response, nullptr) << Request->GetErrorText();
  EXPECT_EQ(Outcome.Response->GetResponseCode(), 200);
}

}  // namespace
