#pragma once
// Writes a finished output (a render, an export) so that the file at the path
// is always either the previous one or the complete new one: the bytes go to
// a temporary file in the same folder, which is synced and renamed over the
// path. A symbolic link, folder or other non-regular file at the path is
// refused, never followed or replaced.

#include <span>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::file {

// False with OutError ("<path>: <reason>") when nothing was written; the
// previous file at Path is then untouched. Missing folders are not made.
bool WriteOutputFile(const FString& Path, std::span<const uint8> Bytes, FString& OutError);

}  // namespace kelvo::file
