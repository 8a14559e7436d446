#pragma once
// Files named by a model (buffers, images) are read only from inside the
// model's folder. The check is made on the opened descriptor: its path, with
// every symlink resolved, must lie below the folder's own resolved path, so a
// symlink inside the folder cannot lead out of it.

#include <vector>

#include "engine/core/Expected.h"
#include "engine/core/FileRead.h"
#include "engine/core/ScopedFd.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::file {

// A descriptor open for reading on the regular file at Path, or an invalid one
// (with the reason) when the file is missing, not regular, or outside RootFolder.
FScopedFd OpenConfined(const FString& RootFolder, const FString& Path, FString* OutError = nullptr);

// The same with the file's size: NotFound for a missing folder, the open's
// own error, or InvalidArgument for a file that leads out of the folder.
TExpected<FRegularFile> OpenConfinedFile(const FString& RootFolder, const FString& Path);
bool OpenConfinedFile(const FString& RootFolder, const FString& Path, FRegularFile& Out, FString* OutError = nullptr);

// True when OpenConfined would succeed.
bool IsConfinedFile(const FString& RootFolder, const FString& Path);

// The whole file at Path, read through OpenConfined; false (with the reason)
// when it cannot be opened, is larger than MaxBytes or cannot be read.
bool ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes, std::vector<uint8>& Out,
                      FString* OutError = nullptr);
// The same into storage that is not zero-filled first; TooLarge over MaxBytes.
TExpected<FFileBytes> ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes);
bool ReadConfinedFile(const FString& RootFolder, const FString& Path, uint64 MaxBytes, FFileBytes& Out,
                      FString* OutError = nullptr);

}  // namespace kelvo::file
