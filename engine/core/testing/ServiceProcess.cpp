/*
 * Spawns helper programs for tests with posix_spawnp and owns what belongs to them: the process,
 * the write end of its stdin pipe and a scratch folder. Start wires up the pipes, launches the
 * child and blocks until it has printed a line; the destructor undoes all of this in order.
 * RunProgram is the simpler path, with no pipes, that waits for the exit code.
 */
#include "engine/core/testing/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvo::test {
namespace {

// A loaded machine may take a while to start node or a TLS service.
constexpr int kStartGraceMs = 30'000;

// Polls in 100 ms slices and counts only the idle ones, so 300 of them end the wait. A timeout, an
// error, end of output and an overlong line all give an empty string, which Start reports as
// failure.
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

// The result points into Strings, which must outlive it and stay unmodified. The closing null is
// the end mark the spawn call needs.
std::vector<char*> Pointers(std::vector<std::string>& Strings) {
  std::vector<char*> Out;
  for (std::string& S : Strings) Out.push_back(S.data());
  Out.push_back(nullptr);
  return Out;
}

}  // namespace

FServiceProcess::FServiceProcess(const std::string& Name) {
  static int Counter = 0;
  WorkFolder = std::filesystem::temp_directory_path() /
               ("kelvo-" + Name + "-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
  std::error_code Ignored;
  // Clears what an earlier process with the same pid may have left behind.
  std::filesystem::remove_all(WorkFolder, Ignored);
  std::filesystem::create_directories(WorkFolder, Ignored);
}

FServiceProcess::~FServiceProcess() {
  // Closing the pipe and sending SIGTERM both come before the wait, which would otherwise block on
  // a running service. The folder goes last, once the child no longer uses it.
  if (StdinFd >= 0) ::close(StdinFd);
  if (Pid > 0) {
    ::kill(Pid, SIGTERM);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
  }
  std::error_code Ignored;
  std::filesystem::remove_all(WorkFolder, Ignored);
}

bool FServiceProcess::Start(std::vector<std::string> Args, const std::vector<std::string>& ExtraEnv) {
  if (Pid > 0 || Args.empty()) return false;
  int In[2] = {-1, -1};
  int Out[2] = {-1, -1};
  // Close-on-exec keeps the child from inheriting the write end of its own stdin, which would stop
  // it from ever seeing end of file. The dup2 copies do not carry the flag.
  if (::pipe2(In, O_CLOEXEC) != 0) return false;
  if (::pipe2(Out, O_CLOEXEC) != 0) {
    ::close(In[0]);
    ::close(In[1]);
    return false;
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) Env.emplace_back(*E);
  Env.insert(Env.end(), ExtraEnv.begin(), ExtraEnv.end());
  std::vector<char*> Argv = Pointers(Args);
  std::vector<char*> Envp = Pointers(Env);
  const int Spawned = ::posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(In[0]);
  ::close(Out[1]);
  StdinFd = In[1];
  if (Spawned != 0) {
    // Keeps the destructor from signalling a pid that was never started.
    Pid = -1;
    ::close(Out[0]);
    return false;
  }
  // The parent's copy of the write end is closed by now, so a child that dies early shows up as
  // end of output instead of using up the whole grace time.
  Line = ReadFirstLine(Out[0]);
  ::close(Out[0]);
  return !Line.empty();
}

bool RunProgram(std::vector<std::string> Args) {
  if (Args.empty()) return false;
  std::vector<char*> Argv = Pointers(Args);
  pid_t Child = -1;
  if (::posix_spawnp(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) return false;
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

}  // namespace kelvo::test
