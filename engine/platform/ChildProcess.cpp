#include "engine/platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "engine/platform/SpawnSetup.h"

std::unique_ptr<FChildProcess> FChildProcess::Start(const FString& program, const std::vector<FString>& args,
                                                    std::size_t maxOutputBytes) {
  if (!FSpawnSetup::ArgumentsUsable(program, args)) return nullptr;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  FScopedFd readEnd(fds[0]);
  FScopedFd writeEnd(fds[1]);
  // The child's end must block: a child that writes faster than we read waits for us.
  ::fcntl(writeEnd.Get(), F_SETFL, ::fcntl(writeEnd.Get(), F_GETFL) & ~O_NONBLOCK);
  pid_t pid = -1;
  {
    FSpawnSetup setup;
    if (!setup.Prepare(writeEnd.Get())) return nullptr;
    pid = setup.Spawn(program, args);
  }
  if (pid < 0) return nullptr;
  return std::unique_ptr<FChildProcess>(new FChildProcess(pid, std::move(readEnd), maxOutputBytes));
}

FChildProcess::FChildProcess(pid_t InPid, FScopedFd InPipe, std::size_t InLimit)
    : Pid(InPid), Pipe(std::move(InPipe)), Limit(InLimit) {}

FChildProcess::~FChildProcess() { Kill(); }

bool FChildProcess::ReadSome() {
  // Bounded, so that a writer that never stops cannot keep the caller here.
  constexpr std::size_t MaxBytesPerCall = 256 * 1024;
  char buffer[16384];
  for (std::size_t readNow = 0; readNow < MaxBytesPerCall;) {
    const ssize_t n = ::read(Pipe.Get(), buffer, sizeof buffer);
    if (n > 0) {
      readNow += std::size_t(n);
      const std::size_t room = Limit - std::min(Limit, Output.size());
      const std::size_t take = std::min(room, std::size_t(n));
      Output.append(buffer, take);
      if (take < std::size_t(n)) bOutputTruncated = true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

void FChildProcess::Reaped(int status) {
  bEnded = true;
  ExitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // What it wrote before it ended; a process it left behind may hold the pipe open.
  if (Pipe.IsValid()) ReadSome();
  Pipe.Reset();
}

bool FChildProcess::Poll() {
  if (bEnded) return true;
  if (Pipe.IsValid() && !ReadSome()) Pipe.Reset();
  int status = 0;
  const pid_t rc = ::waitpid(Pid, &status, WNOHANG);
  if (rc == Pid) {
    Reaped(status);
  } else if (rc < 0 && errno != EINTR) {
    Reaped(-1);  // not our child any more; nothing left to wait for
  }
  return bEnded;
}

void FChildProcess::WaitForActivity(std::chrono::milliseconds longest) const {
  if (bEnded) return;
  if (!Pipe.IsValid()) {
    // Its output is closed: only its end is left to see.
    std::this_thread::sleep_for(std::min(longest, std::chrono::milliseconds(2)));
    return;
  }
  pollfd p{Pipe.Get(), POLLIN, 0};
  ::poll(&p, 1, int(std::max<long long>(0, longest.count())));
}

void FChildProcess::Kill() {
  if (bEnded) return;
  ::kill(-Pid, SIGKILL);
  ::kill(Pid, SIGKILL);
  int status = 0;
  while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
  }
  bEnded = true;
  ExitCode = -1;
  Pipe.Reset();
}
