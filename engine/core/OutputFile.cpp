/*
 * Writes a finished file in one visible step. WriteOutputFile checks what is at the path, fills a
 * newly created temporary file, syncs and closes it, and only then renames it over the target. A
 * failure before the rename takes effect removes the temporary file and is reported through
 * OutError.
 */
#include "engine/core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"

namespace kelvo::file {
namespace {

FString Failure(const FString& Path, const FString& Reason) { return Path + ": " + Reason; }

// Reads errno, so call it straight after the failing system call, before anything else can change
// it.
FString SystemReason(const char* What) { return FString(What) + ": " + std::strerror(errno); }

// write may accept only part of the bytes, so the loop goes on with the rest and retries when a
// signal interrupts it.
bool WriteAll(int Fd, std::span<const uint8> Bytes) {
  while (!Bytes.empty()) {
    const ssize_t N = ::write(Fd, Bytes.data(), Bytes.size());
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (N == 0) {
      // A write of zero bytes sets no error; without this the loop could spin forever and the
      // caller would have no reason to report.
      errno = EIO;
      return false;
    }
    Bytes = Bytes.subspan(static_cast<std::size_t>(N));
  }
  return true;
}

FString TemporaryNameFor(const FString& Path) {
  // One generator per thread, so concurrent writers need no lock.
  thread_local std::mt19937_64 Random{std::random_device{}()};
  const FString Folder = FPaths::GetPath(Path);
  // Hidden and unlike any output name, so a half-written file is never taken for a render.
  const FString Name = kelvo::str::Printf(".%s.%016llx.part", FPaths::GetCleanFilename(Path).c_str(),
                                          static_cast<unsigned long long>(Random()));
  return Folder.empty() ? Name : Folder + "/" + Name;
}

}  // namespace

bool WriteOutputFile(const FString& Path, std::span<const uint8> Bytes, FString& OutError) {
  if (Path.empty() || Path.find('\0') != FString::npos || Path.back() == '/' ||
      FPaths::GetCleanFilename(Path).empty()) {
    OutError = Failure(Path, "no file name to write");
    return false;
  }
  // lstat looks at the link itself, where stat would report on its target. ENOENT is the one error
  // let through, as it means the path is free.
  struct stat Existing {};
  if (::lstat(Path.c_str(), &Existing) == 0) {
    if (S_ISLNK(Existing.st_mode)) {
      OutError = Failure(Path, "it is a symbolic link; it is not followed or replaced");
      return false;
    }
    if (!S_ISREG(Existing.st_mode)) {
      OutError = Failure(Path, S_ISDIR(Existing.st_mode) ? "it is a folder" : "it is not a regular file");
      return false;
    }
  } else if (errno != ENOENT) {
    OutError = Failure(Path, SystemReason("cannot look at it"));
    return false;
  }

  FString Temporary;
  FScopedFd Fd;
  // O_EXCL refuses a name that exists, so a file of someone else is never opened. Only such a
  // clash is worth another random name; other errors, such as a missing folder, end the loop at
  // once.
  for (int Attempt = 0; Attempt < 8 && !Fd.IsValid(); ++Attempt) {
    Temporary = TemporaryNameFor(Path);
    Fd = FScopedFd(::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!Fd.IsValid() && errno != EEXIST) break;
  }
  if (!Fd.IsValid()) {
    OutError = Failure(Path, SystemReason("cannot create a file in its folder"));
    return false;
  }

  // Holds the first failure and stays empty while all is well; each later step runs or reports
  // only if it is still empty.
  FString Reason;
  if (!WriteAll(Fd.Get(), Bytes))
    Reason = SystemReason("cannot write");
  else if (::fsync(Fd.Get()) != 0)
    Reason = SystemReason("cannot sync");
  // Closing comes before the rename because close can still report a failed write.
  if (!Fd.Close() && Reason.empty()) Reason = SystemReason("cannot close");
  // rename never follows a link at the target: a link made since the check is replaced, not written through.
  if (Reason.empty() && ::rename(Temporary.c_str(), Path.c_str()) != 0) Reason = SystemReason("cannot put in place");
  if (!Reason.empty()) {
    ::unlink(Temporary.c_str());
    OutError = Failure(Path, Reason);
    return false;
  }
  // The folder is synced so that the rename itself can survive a crash. Its result is ignored: the
  // new file is already in place, and returning false would say that nothing was written.
  const FString Folder = FPaths::GetPath(Path);
  FScopedFd FolderFd(::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (FolderFd.IsValid()) ::fsync(FolderFd.Get());
  return true;
}

}  // namespace kelvo::file
