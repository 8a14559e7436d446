#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"

namespace kelvo::file {

namespace {

// Reads until Size bytes are in or the file ends early; the count read.
std::size_t ReadInto(int Fd, uint8* Data, std::size_t Size, FString& OutWhy) {
  std::size_t Done = 0;
  while (Done < Size) {
    const ssize_t N = ::read(Fd, Data + Done, Size - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      OutWhy = std::strerror(errno);
      break;
    }
    if (N == 0) break;  // the file shrank while reading
    Done += std::size_t(N);
  }
  return Done;
}

bool CheckSize(const FRegularFile& File, uint64 MaxBytes, FString& OutWhy) {
  if (File.Size <= MaxBytes) return true;
  OutWhy = str::Printf("it is larger than %llu bytes", static_cast<unsigned long long>(MaxBytes));
  return false;
}

}  // namespace

bool OpenRegularFile(const FString& Path, FRegularFile& Out, FString& OutWhy) {
  // A NUL would cut the path short at the system call and name another file.
  if (Path.empty() || Path.find('\0') != FString::npos) {
    OutWhy = "no usable file name";
    return false;
  }
  // Non-blocking until the descriptor is known to be a regular file: opening a
  // FIFO for reading would otherwise wait for a writer.
  FScopedFd Fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!Fd.IsValid()) {
    OutWhy = std::strerror(errno);
    return false;
  }
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0) {
    OutWhy = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(St.st_mode) || St.st_size < 0) {
    OutWhy = S_ISDIR(St.st_mode) ? "it is a folder" : "it is not a regular file";
    return false;
  }
  // Regular files read the same either way; reads should block normally.
  const int Flags = ::fcntl(Fd.Get(), F_GETFL);
  if (Flags >= 0) ::fcntl(Fd.Get(), F_SETFL, Flags & ~O_NONBLOCK);
  Out.Fd = std::move(Fd);
  Out.Size = uint64(St.st_size);
  return true;
}

bool ReadWholeFile(const FRegularFile& File, uint64 MaxBytes, FFileBytes& Out, FString& OutWhy) {
  if (!CheckSize(File, MaxBytes, OutWhy)) return false;
  FFileBytes Bytes;
  Bytes.Size = std::size_t(File.Size);
  Bytes.Data.reset(new (std::nothrow) uint8[Bytes.Size ? Bytes.Size : 1]);
  if (!Bytes.Data) {
    OutWhy = "out of memory";
    return false;
  }
  if (ReadInto(File.Fd.Get(), Bytes.Data.get(), Bytes.Size, OutWhy) != Bytes.Size) {
    if (OutWhy.empty()) OutWhy = "it ended early";
    return false;
  }
  Out = std::move(Bytes);
  return true;
}

bool LoadRegularFile(std::vector<uint8>& Out, const FString& Path, int64 MaxBytes, FString& OutWhy) {
  FRegularFile File;
  if (!OpenRegularFile(Path, File, OutWhy)) return false;
  if (!CheckSize(File, MaxBytes < 0 ? 0 : uint64(MaxBytes), OutWhy)) {
    KELVO_LOG(LogFileHelper, Warning, "%s is larger than %lld bytes", Path.c_str(), static_cast<long long>(MaxBytes));
    return false;
  }
  std::vector<uint8> Bytes(std::size_t(File.Size));
  OutWhy.clear();
  Bytes.resize(ReadInto(File.Fd.Get(), Bytes.data(), Bytes.size(), OutWhy));
  if (!OutWhy.empty()) return false;
  Out = std::move(Bytes);
  return true;
}

bool LoadRegularFileToString(FString& Out, const FString& Path, int64 MaxBytes, FString& OutWhy) {
  std::vector<uint8> Bytes;
  if (!LoadRegularFile(Bytes, Path, MaxBytes, OutWhy)) return false;
  Out = FFileHelper::BufferToString(Bytes);
  return true;
}

}  // namespace kelvo::file
