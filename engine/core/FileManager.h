#pragma once
// IFileManager: folder and file operations of the engine's file manager.
// Found file lists are sorted by name so that runs repeat.

#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/String.h"

class IFileManager {
 public:
  static IFileManager& Get();

  IFileManager(const IFileManager&) = delete;
  IFileManager& operator=(const IFileManager&) = delete;

  // True when the folder exists afterwards; `bTree` makes missing parents too.
  bool MakeDirectory(const FString& path, bool bTree = false) const;
  // True when the file is gone afterwards; a missing file fails only with `bRequireExists`.
  // A read-only file is kept unless `bEvenReadOnly`. Failures are logged unless `bQuiet`.
  bool Delete(const FString& path, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false) const;
  bool DeleteFile(const FString& path) const { return Delete(path); }
  // `bTree` removes the contents too; without it only an empty folder goes.
  bool DeleteDirectory(const FString& path, bool bRequireExists = false, bool bTree = false) const;
  // Moves or renames a file, making the destination's folder.
  bool Move(const FString& dest, const FString& src, bool bReplace = true) const;

  // Size in bytes, -1 for a missing file or a folder.
  int64 FileSize(const FString& path) const;
  // Last modification time (UTC), MinValue() when missing.
  FDateTime GetTimeStamp(const FString& path) const;

  // Names (without folder) of the files directly in `folder`, optionally only
  // those with the extension ("png" or ".png", compared ignoring case).
  void FindFiles(std::vector<FString>& out, const FString& folder, const FString& extension = {}) const;
  // Full paths below `startFolder` whose name matches `wildcard` ("*" and "?",
  // ignoring case); symbolic links to folders are not followed.
  void FindFilesRecursive(std::vector<FString>& out, const FString& startFolder, const FString& wildcard, bool bFiles,
                          bool bDirectories, bool bClearOut = true) const;

 private:
  IFileManager() = default;
  ~IFileManager() = default;
};

namespace kelvo::str {
// "*" matches any run of characters, "?" any one; letters compare ignoring case.
bool MatchesWildcard(std::string_view text, std::string_view wildcard) noexcept;
}  // namespace kelvo::str
