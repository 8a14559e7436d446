#include "engine/platform/PlatformProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"
#include "engine/platform/UserTempDirectory.h"

extern char** environ;

namespace {

using FClock = std::chrono::steady_clock;

bool HasNul(const FString& s) { return s.find('\0') != FString::npos; }

// posix_spawn's attribute and file-action objects, released on every path.
class FSpawnSetup {
 public:
  FSpawnSetup() {
    bActionsReady = posix_spawn_file_actions_init(&Actions) == 0;
    bAttrReady = posix_spawnattr_init(&Attr) == 0;
  }
  ~FSpawnSetup() {
    if (bActionsReady) posix_spawn_file_actions_destroy(&Actions);
    if (bAttrReady) posix_spawnattr_destroy(&Attr);
  }
  FSpawnSetup(const FSpawnSetup&) = delete;
  FSpawnSetup& operator=(const FSpawnSetup&) = delete;

  // stdin and stderr from and to /dev/null; stdout to `stdoutFd` or /dev/null.
  // The child gets its own process group (so a time-out can end its children
  // too), an empty signal mask and default handlers.
  bool Prepare(int stdoutFd) {
    if (!bActionsReady || !bAttrReady) return false;
    if (posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) return false;
    if (stdoutFd >= 0) {
      if (posix_spawn_file_actions_adddup2(&Actions, stdoutFd, STDOUT_FILENO) != 0) return false;
    } else if (posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0) {
      return false;
    }
    if (posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0) return false;

    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
    if (posix_spawnattr_setsigmask(&Attr, &empty) != 0) return false;
    if (posix_spawnattr_setsigdefault(&Attr, &defaults) != 0) return false;
    if (posix_spawnattr_setpgroup(&Attr, 0) != 0) return false;
    return posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }

  // The process id, or -1.
  pid_t Spawn(const FString& program, const std::vector<FString>& args) {
    std::vector<FString> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (FString& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), &Actions, &Attr, argv.data(), environ) != 0) return -1;
    return pid;
  }

 private:
  posix_spawn_file_actions_t Actions{};
  posix_spawnattr_t Attr{};
  bool bActionsReady = false;
  bool bAttrReady = false;
};

bool ArgumentsUsable(const FString& program, const std::vector<FString>& args) {
  if (program.empty() || HasNul(program)) return false;
  for (const FString& a : args)
    if (HasNul(a)) return false;
  return true;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits for the child; true with its status, false when the deadline passed first.
bool WaitForExit(pid_t pid, std::optional<FClock::time_point> deadline, int& outStatus) {
  for (;;) {
    const pid_t rc = ::waitpid(pid, &outStatus, deadline ? WNOHANG : 0);
    if (rc == pid) return true;
    if (rc < 0 && errno != EINTR) {
      outStatus = -1;
      return true;  // not our child any more; nothing left to wait for
    }
    if (rc == 0) {
      if (FClock::now() >= *deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

void KillAndReap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

class FOutputCollector {
 public:
  explicit FOutputCollector(std::size_t limit) : Limit(limit) {}
  // Reads what is available, at most a bounded amount so that a writer that
  // never stops cannot keep us here; false at end of file or on a read error.
  bool ReadSome(int fd, FProcessRunResult& result) {
    char buffer[16384];
    for (std::size_t readNow = 0; readNow < MaxBytesPerCall;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        readNow += std::size_t(n);
        const std::size_t room = Limit - std::min(Limit, result.StdOut.size());
        const std::size_t take = std::min(room, std::size_t(n));
        result.StdOut.append(buffer, take);
        if (take < std::size_t(n)) result.bOutputTruncated = true;
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
  }

 private:
  static constexpr std::size_t MaxBytesPerCall = 256 * 1024;
  std::size_t Limit;
};

}  // namespace

FProcessRunResult FPlatformProcess::Run(const FString& program, const std::vector<FString>& args,
                                        const FProcessRunOptions& options) {
  FProcessRunResult result;
  if (!ArgumentsUsable(program, args)) return result;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return result;
  FScopedFd readEnd(fds[0]);
  FScopedFd writeEnd(fds[1]);
  // The child's end must block: a child that writes faster than we read waits for us.
  ::fcntl(writeEnd.Get(), F_SETFL, ::fcntl(writeEnd.Get(), F_GETFL) & ~O_NONBLOCK);

  pid_t pid = -1;
  {
    FSpawnSetup setup;
    if (!setup.Prepare(writeEnd.Get())) return result;
    pid = setup.Spawn(program, args);
  }
  writeEnd.Reset();
  if (pid < 0) return result;
  result.bStarted = true;

  const std::optional<FClock::time_point> deadline =
      options.Timeout ? std::optional(FClock::now() + *options.Timeout) : std::nullopt;
  FOutputCollector collector(options.MaxOutputBytes);

  // Read until end of file. The child exiting also ends the read (a process it
  // left behind may hold the pipe open), after what is left has been drained.
  bool bOpen = true;
  int status = 0;
  bool bExited = false;
  while (bOpen) {
    int waitMs = 50;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - FClock::now());
      if (left.count() <= 0) {
        KillAndReap(pid);
        result.bTimedOut = true;
        return result;
      }
      waitMs = int(std::min<long long>(waitMs, left.count()));
    }
    pollfd p{readEnd.Get(), POLLIN, 0};
    const int rc = ::poll(&p, 1, waitMs);
    if (rc > 0) bOpen = collector.ReadSome(readEnd.Get(), result);
    if (rc < 0 && errno != EINTR) break;
    if (bOpen) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        bExited = true;
        collector.ReadSome(readEnd.Get(), result);
        break;
      }
    }
  }

  if (!bExited && !WaitForExit(pid, deadline, status)) {
    KillAndReap(pid);
    result.bTimedOut = true;
    return result;
  }
  result.ExitCode = ExitCodeOf(status);
  return result;
}

bool FPlatformProcess::LaunchDetached(const FString& program, const std::vector<FString>& args) {
  if (!ArgumentsUsable(program, args)) return false;
  pid_t pid = -1;
  {
    FSpawnSetup setup;
    if (!setup.Prepare(-1)) return false;
    pid = setup.Spawn(program, args);
  }
  if (pid < 0) return false;
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: the child is left to be reaped when we exit.
    KELVO_LOG(LogPlatform, Warning, "Could not start a reaper for a launched program");
  }
  return true;
}

bool FPlatformProcess::LaunchFileInDefaultExternalApplication(const FString& file) {
  if (file.empty()) return false;
  // Absolute, so that a name starting with "-" is never read as an option.
  const FString full = FPaths::ConvertRelativePathToFull(file);
  if (!FPaths::FileExists(full) && !FPaths::DirectoryExists(full)) return false;
  return LaunchDetached("xdg-open", {full});
}

bool FPlatformProcess::ExploreFolder(const FString& path) {
  if (path.empty()) return false;
  FString full = FPaths::ConvertRelativePathToFull(path);
  if (!FPaths::DirectoryExists(full)) {
    if (!FPaths::FileExists(full)) return false;
    full = FPaths::GetPath(full);
    if (full.empty()) full.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict) on that
  }
  return LaunchDetached("xdg-open", {full});
}

bool FPlatformProcess::IsLaunchableURL(std::string_view url) {
  const bool bWeb =
      kelvo::str::StartsWithIgnoreCase(url, "http://") || kelvo::str::StartsWithIgnoreCase(url, "https://");
  if (!bWeb) return false;
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

bool FPlatformProcess::LaunchURL(const FString& url, FString* outError) {
  if (!IsLaunchableURL(url)) {
    if (outError) *outError = "Only http and https addresses can be opened";
    return false;
  }
  if (!LaunchDetached("xdg-open", {url})) {
    if (outError) *outError = "xdg-open could not be started";
    return false;
  }
  if (outError) outError->clear();
  return true;
}

FString FPlatformProcess::FindProgramOnPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return {};
  const char* path = std::getenv("PATH");
  if (!path) return {};
  for (const FString& dir : kelvo::str::Split(path, ':', /*cullEmpty=*/true)) {
    if (dir.front() != '/') continue;  // relative entries depend on the current folder
    FString candidate = FPaths::Combine(dir, name);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

const FString& FPlatformProcess::UserTempDir() {
  static const FString dir = [] {
    FString made = FUserTempDirectory::Resolve(FUserTempDirectory::DefaultParent());
    if (made.empty()) KELVO_LOG(LogPlatform, Error, "No private temporary folder could be made");
    return made;
  }();
  return dir;
}
