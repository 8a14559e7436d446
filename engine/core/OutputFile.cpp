/*
 * Puts a span of bytes on disk in fixed steps: check the target, create a temporary file beside
 * it, write, sync, close, rename, then sync the folder. Temporary names sit in one process-wide,
 * mutex-guarded set, shared by whole writes and by files that callers fill piece by piece, so that
 * a shutdown can delete what is left. Failure texts come from errno, so each must be built before
 * another system call can overwrite it.
 */
#include "engine/core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"
#include "engine/core/StopSignals.h"

namespace kelvo::file {
namespace {

FUnexpected Failure(EErrorCode Code, const FString& Path, const FString& Reason,
                    const FSourceLocation Location = FSourceLocation::Current()) {
  return Unexpected(Code, Path + ": " + Reason, Location);
}

FString SystemReason(const char* What) { return FString(What) + ": " + std::strerror(errno); }

// Chunks small enough that a stop request is seen within a moment.
constexpr std::size_t kWriteChunk = std::size_t(1) << 20;

// The temporary files between their creation and their rename or removal.
class FUnfinishedFiles {
 public:
  static FUnfinishedFiles& Get() {
    static FUnfinishedFiles Files;
    return Files;
  }
  void Add(const FString& Path) {
    const std::lock_guard Lock(Mutex);
    Paths.insert(Path);
  }
  void Remove(const FString& Path) {
    const std::lock_guard Lock(Mutex);
    Paths.erase(Path);
  }
  // Takes a mutex, which a signal handler must not do. A write still running keeps its open
  // descriptor, but its later rename fails because the temporary name is gone, so the previous
  // file stays.
  void UnlinkAll() {
    const std::lock_guard Lock(Mutex);
    for (const FString& Path : Paths) ::unlink(Path.c_str());
    Paths.clear();
  }

 private:
  std::mutex Mutex;
  std::set<FString> Paths;
};

// Sets errno as an interrupted call would, so a false from WriteAll has a matching error code.
bool StopRequested() {
  if (kelvo::signals::StopSignal() == 0) return false;
  errno = EINTR;
  return true;
}

// Handles short writes by advancing past what was accepted: 2.5 MiB goes out in at least three
// calls, of at most 1 MiB each. An empty span succeeds at once and gives an empty file.
bool WriteAll(int Fd, std::span<const uint8> Bytes) {
  while (!Bytes.empty()) {
    if (StopRequested()) return false;
    const ssize_t N = ::write(Fd, Bytes.data(), std::min(Bytes.size(), kWriteChunk));
    if (N < 0) {
      // Going round again repeats the stop check, so a stop signal ends the write while other
      // signals merely retry it.
      if (errno == EINTR) continue;
      return false;
    }
    // Without progress the loop would never end; write set no errno here, so one is supplied.
    if (N == 0) {
      errno = EIO;
      return false;
    }
    Bytes = Bytes.subspan(static_cast<std::size_t>(N));
  }
  return true;
}

// "out/a.png" gives "out/.a.png.<16 hex digits>.part"; sharing the folder keeps the rename within
// one directory.
FString TemporaryNameFor(const FString& Path) {
  thread_local std::mt19937_64 Random{std::random_device{}()};
  const FString Folder = FPaths::GetPath(Path);
  // Hidden and unlike any output name, so a half-written file is never taken for a render.
  const FString Name = kelvo::str::Printf(".%s.%016llx.part", FPaths::GetCleanFilename(Path).c_str(),
                                          static_cast<unsigned long long>(Random()));
  return Folder.empty() ? Name : Folder + "/" + Name;
}

}  // namespace

TExpected<void> WriteOutputFile(const FString& Path, std::span<const uint8> Bytes) {
  if (Path.empty() || Path.find('\0') != FString::npos || Path.back() == '/' ||
      FPaths::GetCleanFilename(Path).empty()) {
    return Failure(EErrorCode::InvalidArgument, Path, "no file name to write");
  }
  struct stat Existing {};
  if (::lstat(Path.c_str(), &Existing) == 0) {
    if (S_ISLNK(Existing.st_mode)) {
      return Failure(EErrorCode::WrongKind, Path, "it is a symbolic link; it is not followed or replaced");
    }
    if (!S_ISREG(Existing.st_mode)) {
      return Failure(EErrorCode::WrongKind, Path,
                     S_ISDIR(Existing.st_mode) ? "it is a folder" : "it is not a regular file");
    }
  } else if (errno != ENOENT) {
    return Failure(EErrorCode::Io, Path, SystemReason("cannot look at it"));
  }

  FString Temporary;
  FScopedFd Fd;
  // O_EXCL refuses a name already taken, and only that case draws a new one, up to eight times.
  for (int Attempt = 0; Attempt < 8 && !Fd.IsValid(); ++Attempt) {
    Temporary = TemporaryNameFor(Path);
    Fd = FScopedFd(::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!Fd.IsValid() && errno != EEXIST) break;
  }
  if (!Fd.IsValid()) {
    return Failure(EErrorCode::Io, Path, SystemReason("cannot create a file in its folder"));
  }
  FUnfinishedFiles::Get().Add(Temporary);

  FString Reason;
  if (!WriteAll(Fd.Get(), Bytes))
    Reason = StopRequested() ? FString("the write was stopped by a signal") : SystemReason("cannot write");
  else if (::fsync(Fd.Get()) != 0)
    Reason = SystemReason("cannot sync");
  // Closes even after a failure but keeps the first reason; close can itself report a write error,
  // so it precedes the rename.
  if (!Fd.Close() && Reason.empty()) Reason = SystemReason("cannot close");
  // A stop asked for while the bytes went out: the previous file stays.
  if (Reason.empty() && StopRequested()) Reason = "the write was stopped by a signal";
  // rename never follows a link at the target: a link made since the check is replaced, not written through.
  if (Reason.empty() && ::rename(Temporary.c_str(), Path.c_str()) != 0) Reason = SystemReason("cannot put in place");
  if (!Reason.empty()) ::unlink(Temporary.c_str());
  FUnfinishedFiles::Get().Remove(Temporary);
  if (!Reason.empty()) return Failure(EErrorCode::Io, Path, Reason);
  const FString Folder = FPaths::GetPath(Path);
  // The rename is a change to the folder, so syncing it helps the new name survive a crash. The
  // result is ignored because the file is already in place.
  FScopedFd FolderFd(::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (FolderFd.IsValid()) ::fsync(FolderFd.Get());
  return {};
}

bool WriteOutputFile(const FString& Path, std::span<const uint8> Bytes, FString& OutError) {
  return WriteOutputFile(Path, Bytes).Into(OutError);
}

// Only picks and registers a name; the caller creates the file.
FString BeginUnfinishedOutputFile(const FString& Path) {
  const FString Temporary = TemporaryNameFor(Path);
  FUnfinishedFiles::Get().Add(Temporary);
  return Temporary;
}

void ForgetUnfinishedOutputFile(const FString& Temporary) { FUnfinishedFiles::Get().Remove(Temporary); }

void RemoveUnfinishedOutputFiles() { FUnfinishedFiles::Get().UnlinkAll(); }

}  // namespace kelvo::file
