#pragma once
// An archive opened for reading at any offset, without a file position, so
// that the directory reader and the entry decoder share one descriptor.

#include <cstddef>

#include "engine/core/ScopedFd.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::zip {

// Reads exactly `Count` bytes of `Fd` at `Offset`, through interruptions;
// false on a short read or error.
bool ReadExactAt(int Fd, uint64 Offset, void* Out, std::size_t Count);

class FZipInputFile {
 public:
  // False when the path is no readable regular file.
  bool Open(const FString& Path);
  uint64 Size() const { return Bytes; }
  // Reads exactly `Count` bytes at `Offset`; false on a short read or error.
  bool ReadAt(uint64 Offset, void* Out, std::size_t Count) const;

 private:
  FScopedFd Fd;
  uint64 Bytes = 0;
};

}  // namespace kelvo::zip
