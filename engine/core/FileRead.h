#pragma once
// Whole-file reads that say why they failed. Only regular files are read: the
// file is opened without blocking and checked on its descriptor, so a FIFO or
// a device is refused at once instead of blocking or streaming for ever.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/core/ScopedFd.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::file {

// An open regular file and its size when it was opened.
struct FRegularFile {
  FScopedFd Fd;
  uint64 Size = 0;
};

// The one place a file is opened for reading and its descriptor checked. False
// with OutWhy in a few words: the system's text ("No such file or
// directory"), "it is a folder", "it is not a regular file".
TExpected<FRegularFile> OpenRegularFile(const FString& Path);
bool OpenRegularFile(const FString& Path, FRegularFile& Out, FString& OutWhy);

// Bytes that are not zero-filled before they are read into.
struct FFileBytes {
  std::unique_ptr<uint8[]> Data;
  std::size_t Size = 0;
  std::span<const uint8> Bytes() const { return {Data.get(), Size}; }
};

// Exactly File.Size bytes from the start of File; false when the file is
// larger than MaxBytes (OutWhy "it is larger than N bytes") or yields fewer
// bytes than it had.
TExpected<FFileBytes> ReadWholeFile(const FRegularFile& File, uint64 MaxBytes);
bool ReadWholeFile(const FRegularFile& File, uint64 MaxBytes, FFileBytes& Out, FString& OutWhy);

// False with OutWhy as OpenRegularFile says, or "it is larger than N bytes".
TExpected<std::vector<uint8>> LoadRegularFile(const FString& Path, int64 MaxBytes);
bool LoadRegularFile(std::vector<uint8>& Out, const FString& Path, int64 MaxBytes, FString& OutWhy);
// The same, decoded as FFileHelper::LoadFileToString does.
bool LoadRegularFileToString(FString& Out, const FString& Path, int64 MaxBytes, FString& OutWhy);

}  // namespace kelvo::file
