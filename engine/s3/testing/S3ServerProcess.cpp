#include "engine/s3/testing/S3ServerProcess.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvo::test {
namespace {

constexpr int kStartGraceMs = 30'000;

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

FString RandomSecret() {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::random_device Device;
  std::uniform_int_distribution<int> Pick(0, 63);
  FString Secret;
  for (int I = 0; I < 40; ++I) Secret += Alphabet[Pick(Device)];
  return Secret;
}

// Runs a program without a shell; true when it exits with 0.
bool Run(std::vector<std::string> Args) {
  std::vector<char*> Argv;
  for (std::string& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  pid_t Child = -1;
  if (::posix_spawnp(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) return false;
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

std::string Encode(const FString& Key) {
  std::string Out;
  for (unsigned char C : Key) {
    if (std::isalnum(C) || C == '-' || C == '_' || C == '.' || C == '~' || C == '/') {
      Out += static_cast<char>(C);
    } else {
      char Hex[4];
      std::snprintf(Hex, sizeof Hex, "%%%02X", C);
      Out += Hex;
    }
  }
  return Out;
}

}  // namespace

FS3ServerProcess::FS3ServerProcess(std::initializer_list<const char*> Buckets) : Secret(RandomSecret()) {
  static int Counter = 0;
  Folder = std::filesystem::temp_directory_path() /
           ("kelvo-s3-server-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
  std::filesystem::create_directories(Folder / "data", Ignored);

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
  std::vector<std::string> Args = {"node", std::string(KELVO_S3_SERVER_DIR) + "/serve.js", (Folder / "data").string()};
  for (const char* Bucket : Buckets) Args.emplace_back(Bucket);
  std::vector<char*> Argv;
  for (std::string& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) Env.emplace_back(*E);
  Env.push_back(std::string("S3_SERVER_ACCESS_KEY_ID=") + AccessKeyId);
  Env.push_back("S3_SERVER_SECRET_ACCESS_KEY=" + Secret);
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  const int Spawned = ::posix_spawnp(&Pid, "node", &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(In[0]);
  ::close(Out[1]);
  StdinFd = In[1];
  if (Spawned != 0) {
    Pid = -1;
    ::close(Out[0]);
    Error = "node could not be started (scripts/install-deps installs it)";
    return;
  }
  const std::string Line = ReadFirstLine(Out[0]);
  ::close(Out[0]);
  if (Line.rfind("port ", 0) != 0) {
    Error = "the S3 server did not start (run scripts/install-deps): '" + Line + "'";
    return;
  }
  Port = std::atoi(Line.c_str() + 5);
}

FS3ServerProcess::~FS3ServerProcess() {
  if (StdinFd >= 0) ::close(StdinFd);
  if (Pid > 0) {
    ::kill(Pid, SIGTERM);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
  }
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

FString FS3ServerProcess::Endpoint() const { return "http://127.0.0.1:" + std::to_string(Port); }

bool FS3ServerProcess::Put(const FString& Bucket, const FString& Key, const FString& Content) const {
  static int Counter = 0;
  const std::filesystem::path File = Folder / ("put-" + std::to_string(Counter++));
  std::ofstream(File, std::ios::binary) << Content;
  const bool bOk = Run({"curl", "-sSf", "--path-as-is", "--aws-sigv4", "aws:amz:us-east-1:s3", "-u",
                        std::string(AccessKeyId) + ":" + Secret, "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD", "-o",
                        "/dev/null", "-T", File.string(), Endpoint() + "/" + Bucket + "/" + Encode(Key)});
  std::error_code Ignored;
  std::filesystem::remove(File, Ignored);
  return bOk;
}

bool FS3ServerProcess::Get(const FString& Bucket, const FString& Key, FString& OutContent) const {
  static int Counter = 0;
  const std::filesystem::path File = Folder / ("get-" + std::to_string(Counter++));
  const bool bOk = Run({"curl", "-sSf", "--path-as-is", "--aws-sigv4", "aws:amz:us-east-1:s3", "-u",
                        std::string(AccessKeyId) + ":" + Secret, "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD", "-o",
                        File.string(), Endpoint() + "/" + Bucket + "/" + Encode(Key)});
  if (bOk) {
    std::ifstream Stream(File, std::ios::binary);
    std::stringstream Buffer;
    Buffer << Stream.rdbuf();
    OutContent = Buffer.str();
  }
  std::error_code Ignored;
  std::filesystem::remove(File, Ignored);
  return bOk;
}

}  // namespace kelvo::test
