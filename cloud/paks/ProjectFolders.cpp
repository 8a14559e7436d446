/*
 * Decides whether a path lies below the project or saved folder by resolving both sides on disk
 * and comparing them part by part.
 */
#include "cloud/paks/ProjectFolders.h"

#include <filesystem>
#include <initializer_list>

#include "engine/core/Paths.h"

namespace kelvo::paks {
namespace {

namespace fs = std::filesystem;

// The path with every existing part resolved; empty when it cannot be.
fs::path Resolved(const FString& Path) {
  std::error_code Error;
  fs::path Full = fs::weakly_canonical(fs::path(FPaths::ConvertRelativePathToFull(Path)), Error);
  return Error ? fs::path() : Full;
}

bool IsBelow(const fs::path& Path, const fs::path& Folder) {
  if (Path.empty() || Folder.empty()) return false;
  // Against "/p", "/p/Saved/a.log" gives "Saved/a.log" and passes, "/pq/a" gives "../pq/a" and
  // fails, and "/p" itself gives "." and fails.
  const fs::path Relative = Path.lexically_relative(Folder);
  return !Relative.empty() && *Relative.begin() != ".." && Relative != ".";
}

}  // namespace

bool IsInsideProjectFolders(const FString& Path) {
  // A system call would end the path at an embedded NUL, so the path checked and the path opened
  // could differ.
  if (Path.empty() || Path.find('\0') != FString::npos) return false;
  const fs::path Target = Resolved(Path);
  for (const FString& Folder : {FPaths::ProjectDir(), FPaths::ProjectSavedDir()})
    if (IsBelow(Target, Resolved(Folder))) return true;
  return false;
}

}  // namespace kelvo::paks
