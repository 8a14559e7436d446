#include "tools/service-kit/testing/ServiceProcess.h"

#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

extern char** environ;

namespace kelvo::test {
namespace {

constexpr int kStartGraceMs = 30'000;

// Reads the first line the service prints; empty when none comes in time.
std::string ReadFirstLine(int Fd) {
  std::string Line;
  int WaitedMs = 0;
  while (WaitedMs < kStartGraceMs) {
    pollfd Poll{Fd, POLLIN, 0};
    const int Ready = ::poll(&Poll, 1, 100);
    if (Ready == 0) {
      WaitedMs += 100;
      continue;
    }
    char C = 0;
    if (Ready < 0 || ::read(Fd, &C, 1) != 1) break;
    if (C == '\n') return Line;
    Line += C;
    if (Line.size() > 512) break;
  }
  return {};
}

int& Counter() {
  static int Value = 0;
  return Value;
}

}  // namespace

FServiceProcess::FServiceProcess(std::string Binary, const std::string& Name, const FPrepare& Prepare) {
  Folder = std::filesystem::temp_directory_path() /
           (Name + "-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
  if (!WriteTestCertificates(Folder, Certificates)) {
    Error = "the test certificates could not be written";
    return;
  }
  std::vector<std::string> Args = {Binary,   "--cert", Certificates.ServerCert, "--key", Certificates.ServerKey,
                                   "--port", "0",      "--exit-with-stdin"};
  if (Prepare)
    for (std::string& Arg : Prepare(Folder)) Args.push_back(std::move(Arg));

  int In[2] = {-1, -1};
  int Out[2] = {-1, -1};
  if (::pipe2(In, O_CLOEXEC) != 0 || ::pipe2(Out, O_CLOEXEC) != 0) {
    Error = "no pipes";
    return;
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
  std::vector<char*> Argv;
  for (std::string& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  const int Spawned = ::posix_spawn(&Pid, Binary.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(In[0]);
  ::close(Out[1]);
  StdinFd = In[1];
  if (Spawned != 0) {
    Pid = -1;
    ::close(Out[0]);
    Error = "the service could not be started: " + Binary;
    return;
  }
  const std::string Line = ReadFirstLine(Out[0]);
  ::close(Out[0]);
  const std::size_t Colon = Line.rfind(':');
  if (Line.rfind("Listening on https://127.0.0.1:", 0) != 0 || Colon == std::string::npos) {
    Error = "the service did not say its port: '" + Line + "'";
    return;
  }
  Port = std::atoi(Line.c_str() + Colon + 1);
}

FServiceProcess::~FServiceProcess() {
  if (StdinFd >= 0) ::close(StdinFd);
  if (Pid > 0) {
    ::kill(Pid, SIGTERM);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
  }
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

FString FServiceProcess::Origin() const { return "https://127.0.0.1:" + std::to_string(Port); }

FServiceProcess::FReply FServiceProcess::Send(const char* Method, const std::string& Path, const std::string& Body,
                                              const std::vector<std::pair<std::string, std::string>>& Headers,
                                              const char* ContentType) const {
  httplib::SSLClient Client("127.0.0.1", Port);
  Client.set_ca_cert_path(Certificates.CaFile.c_str());
  Client.enable_server_certificate_verification(true);
  Client.set_connection_timeout(10);
  Client.set_read_timeout(10);
  httplib::Request Request;
  Request.method = Method;
  Request.path = Path;
  for (const auto& [Name, Value] : Headers) Request.headers.emplace(Name, Value);
  if (Request.method != "GET") {
    // Without a type the request carries no Content-Type header at all.
    if (ContentType) Request.headers.emplace("Content-Type", ContentType);
    Request.body = Body;
  }
  const httplib::Result Result = Client.send(Request);
  if (!Result) return {};
  return {Result->status, Result->body};
}

nlohmann::json FServiceProcess::Control(const char* Method, const std::string& Path, const nlohmann::json& Body) const {
  const FReply Reply = Send(Method, Path, Body.dump());
  if (Reply.Status != 200) return nullptr;
  return nlohmann::json::parse(Reply.Body, nullptr, false);
}

}  // namespace kelvo::test
