#pragma once
// Shared helpers of the ZipIt tests: scratch folders, small files, other zip
// tools run without a shell, entry listings read with minizip, and the
// game-thread pump that delivers the workers' events.

#include <functional>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/platform/PlatformProcess.h"

namespace kelvo::zip_tests {

class FScratchDir {
 public:
  FScratchDir();
  ~FScratchDir();
  FScratchDir(const FScratchDir&) = delete;
  FScratchDir& operator=(const FScratchDir&) = delete;
  const FString& Path() const { return Root; }
  // Root + "/" + Relative
  FString operator/(const FString& Relative) const { return Root + "/" + Relative; }

 private:
  FString Root;
};

void WriteFile(const FString& Path, const FString& Bytes);
FString ReadFile(const FString& Path);
bool Exists(const FString& Path);

// Bytes that deflate well but not trivially.
FString SampleText(std::size_t Bytes, unsigned Seed = 1);

FProcessRunResult RunTool(const FString& Program, const std::vector<FString>& Args);
bool HasTool(const FString& Program);
// Runs a python3 snippet with the given arguments (sys.argv[1:]).
FProcessRunResult RunPython(const FString& Script, const std::vector<FString>& Args);

struct FEntryInfo {
  FString Name;
  unsigned long Method = 0;
  unsigned long Flag = 0;
  uint64 UncompressedSize = 0;
  unsigned long VersionNeeded = 0;
};
std::vector<FEntryInfo> ListEntries(const FString& Archive);
std::vector<FString> EntryNames(const FString& Archive);

// Drains the game-thread queue until `Done` holds; false after 60 seconds.
bool PumpUntil(const std::function<bool()>& Done);

}  // namespace kelvo::zip_tests

namespace kelvo::zip_tests {
// Writes an archive with Python's zipfile: entries in the given order, names
// taken as they are (a name ending in "/" is a folder entry).
bool MakeZipWithPython(const FString& Archive, const std::vector<std::pair<FString, FString>>& Entries,
                       bool bDeflate = true);
}  // namespace kelvo::zip_tests
