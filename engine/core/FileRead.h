#pragma once
// Whole-file reads that say why they failed. Only regular files are read: the
// file is opened without blocking and checked on its descriptor, so a FIFO or
// a device is refused at once instead of blocking or streaming for ever.

#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::file {

// False with OutWhy in a few words: the system's text ("No such file or
// directory"), "it is a folder", "it is not a regular file", "it is larger
// than N bytes".
bool LoadRegularFile(std::vector<uint8>& Out, const FString& Path, int64 MaxBytes, FString& OutWhy);
// The same, decoded as FFileHelper::LoadFileToString does.
bool LoadRegularFileToString(FString& Out, const FString& Path, int64 MaxBytes, FString& OutWhy);

}  // namespace kelvo::file
