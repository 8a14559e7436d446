#pragma once
// Writes a finished output (a render, an export) so that the file at the path
// is always either the previous one or the complete new one: the bytes go to
// a temporary file in the same folder, which is synced and renamed over the
// path. A symbolic link, folder or other non-regular file at the path is
// refused, never followed or replaced. A stop request (kelvo::signals) seen
// while writing ends the write and removes the temporary file.

#include <span>

#include "engine/core/Expected.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::file {

// An error ("<path>: <reason>") when nothing was written; the previous file
// at Path is then untouched. Missing folders are not made.
TExpected<void> WriteOutputFile(const FString& Path, std::span<const uint8> Bytes);
// The same for callers that speak bool and a message.
bool WriteOutputFile(const FString& Path, std::span<const uint8> Bytes, FString& OutError);

// A hidden name beside Path for a file written in pieces (a movie) that
// takes Path's name only once complete; registered as unfinished until
// ForgetUnfinishedOutputFile, so a stop removes it.
FString BeginUnfinishedOutputFile(const FString& Path);
void ForgetUnfinishedOutputFile(const FString& Temporary);

// Removes the temporary files of writes still under way (another thread may
// be in one as the process goes down after a stop request). Not for a handler.
void RemoveUnfinishedOutputFiles();

}  // namespace kelvo::file
