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

TExpected<void> CheckSize(const FRegularFile& File, uint64 MaxBytes) {
  if (File.Size <= MaxBytes) return {};
  return Unexpected(EErrorCode::TooLarge,
                    str::Printf("it is larger than %llu bytes", static_cast<unsigned long long>(MaxBytes)));
}

FUnexpected SystemError() {
  const int Code = errno;
  return Unexpected(Code == ENOENT || Code == ENOTDIR ? EErrorCode::NotFound : EErrorCode::Io, std::strerror(Code));
}

}  // namespace

TExpected<FRegularFile> OpenRegularFile(const FString& Path) {
  // A NUL would cut the path short at the system call and name another file.
  if (Path.empty() || Path.find('\0') != FString::npos)
    return Unexpected(EErrorCode::InvalidArgument, "no usable file name");
  // Non-blocking until the descriptor is known to be a regular file: opening a
  // FIFO for reading would otherwise wait for a writer.
  FScopedFd Fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!Fd.IsValid()) return SystemError();
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0) return SystemError();
  if (!S_ISREG(St.st_mode) || St.st_size < 0)
    return Unexpected(EErrorCode::WrongKind, S_ISDIR(St.st_mode) ? "it is a folder" : "it is not a regular file");
  // Regular files read the same either way; reads should block normally.
  const int Flags = ::fcntl(Fd.Get(), F_GETFL);
  if (Flags >= 0) ::fcntl(Fd.Get(), F_SETFL, Flags & ~O_NONBLOCK);
  FRegularFile Out;
  Out.Fd = std::move(Fd);
  Out.Size = uint64(St.st_size);
  return Out;
}

bool OpenRegularFile(const FString& Path, FRegularFile& Out, FString& OutWhy) {
  return OpenRegularFile(Path).Into(Out, OutWhy);
}

TExpected<FFileBytes> ReadWholeFile(const FRegularFile& File, uint64 MaxBytes) {
  if (auto Fits = CheckSize(File, MaxBytes); !Fits) return Unexpected(Fits.Error());
  FFileBytes Bytes;
  Bytes.Size = std::size_t(File.Size);
  Bytes.Data.reset(new (std::nothrow) uint8[Bytes.Size ? Bytes.Size : 1]);
  if (!Bytes.Data) return Unexpected(EErrorCode::OutOfMemory, "out of memory");
  FString Why;
  if (ReadInto(File.Fd.Get(), Bytes.Data.get(), Bytes.Size, Why) != Bytes.Size)
    return Why.empty() ? Unexpected(EErrorCode::Io, "it ended early") : Unexpected(EErrorCode::Io, Why);
  return Bytes;
}

bool ReadWholeFile(const FRegularFile& File, uint64 MaxBytes, FFileBytes& Out, FString& OutWhy) {
  return ReadWholeFile(File, MaxBytes).Into(Out, OutWhy);
}

TExpected<std::vector<uint8>> LoadRegularFile(const FString& Path, int64 MaxBytes) {
  auto File = OpenRegularFile(Path);
  if (!File) return Unexpected(File.Error());
  if (auto Fits = CheckSize(*File, MaxBytes < 0 ? 0 : uint64(MaxBytes)); !Fits) {
    KELVO_LOG(LogFileHelper, Warning, "%s is larger than %lld bytes", Path.c_str(), static_cast<long long>(MaxBytes));
    return Unexpected(Fits.Error());
  }
  std::vector<uint8> Bytes(std::size_t(File->Size));
  FString Why;
  // A file that shrank while being read gives what it still had.
  Bytes.resize(ReadInto(File->Fd.Get(), Bytes.data(), Bytes.size(), Why));
  if (!Why.empty()) return Unexpected(EErrorCode::Io, Why);
  return Bytes;
}

bool LoadRegularFile(std::vector<uint8>& Out, const FString& Path, int64 MaxBytes, FString& OutWhy) {
  return LoadRegularFile(Path, MaxBytes).Into(Out, OutWhy);
}

bool LoadRegularFileToString(FString& Out, const FString& Path, int64 MaxBytes, FString& OutWhy) {
  auto Bytes = LoadRegularFile(Path, MaxBytes);
  if (!Bytes) {
    OutWhy = Bytes.Error().Message;
    return false;
  }
  Out = FFileHelper::BufferToString(*Bytes);
  return true;
}

}  // namespace kelvo::file
