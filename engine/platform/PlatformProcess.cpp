/*
 * Runs programs from argument vectors, either waited for or detached. Run alternates Poll and
 * WaitForActivity on a child until it ends or its deadline passes; LaunchDetached spawns directly
 * and leaves the reaping to a thread. The file, folder and URL openers check their target first
 * and then launch xdg-open, so their true means that it was started, not that it showed anything.
 */
#include "engine/platform/PlatformProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/platform/ChildProcess.h"
#include "engine/platform/SpawnSetup.h"
#include "engine/platform/UserTempDirectory.h"

namespace {
using FClock = std::chrono::steady_clock;
}  // namespace

FProcessRunResult FPlatformProcess::Run(const FString& program, const std::vector<FString>& args,
                                        const FProcessRunOptions& options) {
  FProcessRunResult result;
  const std::unique_ptr<FChildProcess> child = FChildProcess::Start(program, args, options.MaxOutputBytes);
  if (!child) return result;
  result.bStarted = true;
  // Without a timeout there is no deadline, and the loop runs for as long as the child does.
  const std::optional<FClock::time_point> deadline =
      options.Timeout ? std::optional(FClock::now() + *options.Timeout) : std::nullopt;
  while (!child->Poll()) {
    // Caps each wait, because the child can end without waking the pipe when a process it left
    // behind holds it open. With 120 ms left and no output, the waits are about 50, 50 and 20 ms.
    auto waitFor = std::chrono::milliseconds(50);
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - FClock::now());
      if (left.count() <= 0) {
        // A timed-out result carries neither the output read so far nor an exit code other than
        // the result's default.
        child->Kill();
        result.bTimedOut = true;
        return result;
      }
      waitFor = std::min(waitFor, left);
    }
    child->WaitForActivity(waitFor);
  }
  result.ExitCode = child->GetExitCode();
  result.StdOut = child->GetOutput();
  result.bOutputTruncated = child->IsOutputTruncated();
  return result;
}

bool FPlatformProcess::LaunchDetached(const FString& program, const std::vector<FString>& args) {
  if (!FSpawnSetup::ArgumentsUsable(program, args)) return false;
  pid_t pid = -1;
  {
    FSpawnSetup setup;
    // No pipe is passed here, unlike in FChildProcess::Start, so the output is not collected.
    if (!setup.Prepare(-1)) return false;
    pid = setup.Spawn(program, args);
  }
  if (pid < 0) return false;
  try {
    // Something must wait for the child, or it stays a zombie after it ends. The thread outlives
    // this call, hence the copy of pid.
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
    // For a file, the folder holding it is opened; a file directly under the root can leave an
    // empty path, which becomes "/".
    full = FPaths::GetPath(full);
    if (full.empty()) full.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict) on that
  }
  return LaunchDetached("xdg-open", {full});
}

bool FPlatformProcess::IsLaunchableURL(std::string_view url) {
  const bool bWeb =
      kelvo::str::StartsWithIgnoreCase(url, "http://") || kelvo::str::StartsWithIgnoreCase(url, "https://");
  if (!bWeb) return false;
  // Spaces, control characters and DEL are refused. The cast matters where char is signed: byte
  // 0xC3 would be -61 and fail the test, but as 195 it passes.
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
  // A slash would make the name a path below each PATH folder rather than a program name.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return {};
  const char* path = std::getenv("PATH");
  if (!path) return {};
  for (const FString& dir : kelvo::str::Split(path, ':', /*cullEmpty=*/true)) {
    // front() needs a non-empty string, which culling empty entries ensures.
    if (dir.front() != '/') continue;  // relative entries depend on the current folder
    FString candidate = FPaths::Combine(dir, name);
    struct stat st {};
    // Folders usually have the execute bit too, so the regular-file test is needed. The first
    // match in PATH order wins.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

const FString& FPlatformProcess::UserTempDir() {
  // Resolved once; a failure is kept as well, so callers get an empty string for the rest of the
  // process.
  static const FString dir = [] {
    FString made = FUserTempDirectory::Resolve(FUserTempDirectory::DefaultParent());
    if (made.empty()) KELVO_LOG(LogPlatform, Error, "No private temporary folder could be made");
    return made;
  }();
  return dir;
}
