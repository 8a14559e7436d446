/*
 * Opens a regular file, notes its size once and serves positioned reads: ReadAt checks the range
 * against that size, then ReadExactAt repeats pread until the count is met.
 */
#include "cloud/zip/ZipInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvo::zip {

bool FZipInputFile::Open(const FString& Path) {
  Fd = FScopedFd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat Info {};
  if (!Fd.IsValid() || ::fstat(Fd.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Fd.Reset();
    return false;
  }
  Bytes = static_cast<uint64>(Info.st_size);
  return true;
}

bool ReadExactAt(int Fd, uint64 Offset, void* Out, std::size_t Count) {
  auto* At = static_cast<uint8*>(Out);
  while (Count > 0) {
    const ssize_t Got = ::pread(Fd, At, Count, static_cast<off_t>(Offset));
    if (Got < 0 && errno == EINTR) continue;
    // Zero is the end of the file, reached early if it shrank after Open.
    if (Got <= 0) return false;
    At += Got;
    Offset += static_cast<uint64>(Got);
    Count -= static_cast<std::size_t>(Got);
  }
  return true;
}

bool FZipInputFile::ReadAt(uint64 Offset, void* Out, std::size_t Count) const {
  // Compared by subtraction because Offset + Count could wrap; testing Offset first keeps Bytes -
  // Offset from wrapping too.
  if (!Fd.IsValid() || Offset > Bytes || Count > Bytes - Offset) return false;
  return ReadExactAt(Fd.Get(), Offset, Out, Count);
}

}  // namespace kelvo::zip
