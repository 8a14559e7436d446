#pragma once
// The pieces of an output file name that do not need a running pipeline:
// frame-number texts, the application's name tokens, joining the output
// folder with the name format, keeping the result inside that folder, and the
// free-name search for "{file_dup}".

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::render {

// "%0*d" of Number; a negative number gets one more digit of width so the
// minus sign does not eat a digit (-7 with 4 gives "-0007").
FString FrameNumberText(int32 Number, int32 ZeroPad);

// A token that ends up inside a file name: "/", "\" and ":" are dropped and
// no ".." survives, so a token can never name another folder.
FString SanitizeNameToken(std::string_view Token);

// The application's tokens, already sanitised.
FString ModelToken(std::string_view ModelFileName);  // file name without folder and last extension
FString SceneToken(std::string_view SceneId);        // the part after the first ":"; "" without one
FString LightingToken(std::string_view LightingId);  // "NoLights" when empty
FString ViewPresetToken(std::string_view ViewPresetName);

// Folder and name format with one "/" between them. An empty folder gives the
// format alone (a relative name), never a path at the filesystem root.
FString JoinOutputPath(const FString& Directory, const FString& Format);

// The folder a relative output path is made absolute against.
FString OutputBaseFolder();

// Path made absolute and collapsed when it lies inside Folder (absolute or
// relative to OutputBaseFolder); empty when it would leave the folder.
FString ConfineToFolder(const FString& Path, const FString& Folder);

// Free bytes of the disk that holds Path; empty when the platform cannot say.
using FFreeSpaceQuery = std::function<std::optional<std::uint64_t>(const FString& Path)>;
std::optional<std::uint64_t> QueryFreeSpace(const FString& Path);

// A disk with this much free space or less takes no new output.
inline constexpr std::uint64_t MinFreeOutputBytes = 64ull * 1024 * 1024;

// False on a nearly full disk (a disk that cannot say counts as roomy).
bool HasRoomForOutput(const FString& Path, const FFreeSpaceQuery& FreeSpace = QueryFreeSpace);

// Not writable on a nearly full disk; otherwise writable when overwriting is
// allowed or no file is there yet.
bool CanWriteToFile(const FString& Path, bool bOverwriteExisting, const FFreeSpaceQuery& FreeSpace = QueryFreeSpace);

// The duplicate numbers tried for "{file_dup}" before giving up; a full disk
// fails every candidate, so the search needs an end.
inline constexpr int32 MaxDuplicateNumber = 10000;

// The first name that can be written: First itself, else Candidate(N) for
// N = 2, 3, ... The search ends when a candidate repeats the previous one (a
// format without "{file_dup}"), when one is writable, or after
// MaxDuplicateNumber; the last candidate tried is the answer. On a nearly
// full disk it answers First at once: no other name would fit either.
FString FindWritableName(const FString& First, const std::function<FString(int32 N)>& Candidate,
                         bool bOverwriteExisting, const FFreeSpaceQuery& FreeSpace = QueryFreeSpace);

}  // namespace kelvo::render
