#include "engine/core/ConfinedFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kelvo::file {

namespace {

void SetError(FString* OutError, FString Reason) {
  if (OutError) *OutError = std::move(Reason);
}

// The resolved path of a folder, or empty when it does not exist.
FString RealFolder(const FString& Folder) {
  const std::unique_ptr<char, decltype(&std::free)> Real(::realpath(Folder.empty() ? "." : Folder.c_str(), nullptr),
                                                         &std::free);
  return Real ? FString(Real.get()) : FString();
}

// The path the kernel holds for an open descriptor (every symlink resolved).
FString DescriptorPath(int Fd) {
  const FString Link = "/proc/self/fd/" + std::to_string(Fd);
  char Buffer[PATH_MAX + 1];
  const ssize_t Length = ::readlink(Link.c_str(), Buffer, PATH_MAX);
  return Length > 0 ? FString(Buffer, std::size_t(Length)) : FString();
}

bool IsBelow(const FString& Folder, const FString& Path) {
  if (Folder == "/") return Path.size() > 1 && Path.front() == '/';
  return Path.size() > Folder.size() + 1 && Path.compare(0, Folder.size(), Folder) == 0 && Path[Folder.size()] == '/';
}

}  // namespace

FScopedFd OpenConfined(const FString& RootFolder, const FString& Path, FString* OutError) {
  if (Path.empty() || Path.find('\0') != FString::npos) {
    SetError(OutError, "empty path");
    return FScopedFd();
  }
  const FString Root = RealFolder(RootFolder);
  if (Root.empty()) {
    SetError(OutError, str::Printf("the folder \"%s\" does not exist", RootFolder.c_str()));
    return FScopedFd();
  }
  // O_NONBLOCK: opening a FIFO planted in the folder must not block.
  FScopedFd Fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!Fd.IsValid()) {
    SetError(OutError, str::Printf("cannot open \"%s\": %s", Path.c_str(), std::strerror(errno)));
    return FScopedFd();
  }
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode)) {
    SetError(OutError, str::Printf("\"%s\" is not a regular file", Path.c_str()));
    return FScopedFd();
  }
  if (!IsBelow(Root, DescriptorPath(Fd.Get()))) {
    SetError(OutError, str::Printf("\"%s\" leads outside the model's folder", Path.c_str()));
    return FScopedFd();
  }
  // Regular files read the same either way; reads should block normally.
  const int Flags = ::fcntl(Fd.Get(), F_GETFL);
  if (Flags >= 0) ::fcntl(Fd.Get(), F_SETFL, Flags & ~O_NONBLOCK);
  return Fd;
}

bool IsConfinedFile(const FString& RootFolder, const FString& Path) { return OpenConfined(RootFolder, Path).IsValid(); }

bool ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes, std::vector<uint8>& Out,
                      FString* OutError) {
  const FScopedFd Fd = OpenConfined(RootFolder, Path, OutError);
  if (!Fd.IsValid()) return false;
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0 || St.st_size < 0) {
    SetError(OutError, str::Printf("cannot read \"%s\"", Path.c_str()));
    return false;
  }
  if (uint64(St.st_size) > MaxBytes) {
    SetError(OutError, "Quota exceeded : file size > MaxFileSize");
    return false;
  }
  std::vector<uint8> Bytes(std::size_t(St.st_size));
  std::size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::read(Fd.Get(), Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += std::size_t(N);
  }
  if (Done != Bytes.size()) {
    SetError(OutError, str::Printf("cannot read \"%s\"", Path.c_str()));
    return false;
  }
  Out = std::move(Bytes);
  return true;
}

}  // namespace kelvo::file
