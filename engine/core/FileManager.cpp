/*
 * Implements folder and file operations with POSIX calls and std::filesystem, whose errors arrive
 * as error codes and are turned into return values. The manager is one shared object without
 * fields, so calls depend only on their arguments and the disk. Moving a file first makes the
 * destination's folder through the same routine callers use. The searches collect matches while
 * walking the disk and sort them at the end, the recursive one filtering names through the
 * wildcard matcher.
 */
#include "engine/core/FileManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fs = std::filesystem;

namespace {
// A NUL would cut the path short at the system call and name another file.
bool IsUsablePath(const FString& path) { return !path.empty() && path.find('\0') == FString::npos; }
}  // namespace

namespace kelvo::str {

// Greedy matching that remembers only the latest star. With "*.png" and "x.p.png" the star first
// takes nothing, then grows by one character per mismatch; the try at the first dot fails on "n",
// and the one at the second dot reaches the end.
bool MatchesWildcard(std::string_view text, std::string_view wildcard) noexcept {
  std::size_t t = 0, w = 0;
  std::size_t starW = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (w < wildcard.size() && (wildcard[w] == '?' || ToLowerAscii(wildcard[w]) == ToLowerAscii(text[t]))) {
      ++t;
      ++w;
    } else if (w < wildcard.size() && wildcard[w] == '*') {
      // Let the star match nothing at first, and note where to resume if that proves too short.
      starW = w++;
      starT = t;
    } else if (starW != std::string_view::npos) {
      // Mismatch after a star: give it one more character and retry the rest of the pattern from
      // there.
      w = starW + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (w < wildcard.size() && wildcard[w] == '*') ++w;
  // The text is used up, so whatever pattern remains after trailing stars would need more
  // characters.
  return w == wildcard.size();
}

}  // namespace kelvo::str

IFileManager& IFileManager::Get() {
  static IFileManager manager;
  return manager;
}

bool IFileManager::MakeDirectory(const FString& path, bool bTree) const {
  if (!IsUsablePath(path)) return false;
  if (FPaths::DirectoryExists(path)) return true;
  std::error_code ec;
  if (bTree)
    fs::create_directories(path, ec);
  else
    fs::create_directory(path, ec);
  // Judged by the result rather than by ec, so a folder that another process made in the meantime
  // counts as success.
  return FPaths::DirectoryExists(path);
}

bool IFileManager::Delete(const FString& path, bool bRequireExists, bool bEvenReadOnly, bool bQuiet) const {
  struct stat st {};
  // lstat looks at a link itself: a dangling link can be deleted, and a link to a folder is not
  // taken for a folder.
  if (!IsUsablePath(path) || ::lstat(path.c_str(), &st) != 0) {
    if (bRequireExists && !bQuiet)
      KELVO_LOG(LogFileManager, Warning, "Could not delete %s: no such file", path.c_str());
    return !bRequireExists;
  }
  if (S_ISDIR(st.st_mode)) {
    if (!bQuiet) KELVO_LOG(LogFileManager, Warning, "Could not delete %s: it is a folder", path.c_str());
    return false;
  }
  // unlink asks for write permission on the containing folder, not on the file, so the owner's
  // write bit has to be tested here. A link's own mode bits say nothing about its target and are
  // skipped.
  if (!bEvenReadOnly && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    if (!bQuiet) KELVO_LOG(LogFileManager, Warning, "Could not delete %s: it is read-only", path.c_str());
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    if (!bQuiet) KELVO_LOG(LogFileManager, Warning, "Could not delete %s", path.c_str());
    return false;
  }
  return true;
}

bool IFileManager::DeleteDirectory(const FString& path, bool bRequireExists, bool bTree) const {
  if (!IsUsablePath(path)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return !bRequireExists;
  // A symbolic link to a folder fails this test, so bTree cannot empty the folder it points to.
  if (!S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  if (bTree)
    fs::remove_all(path, ec);
  else
    fs::remove(path, ec);
  return !ec && !FPaths::DirectoryExists(path);
}

bool IFileManager::Move(const FString& dest, const FString& src, bool bReplace) const {
  if (!IsUsablePath(dest) || !FPaths::FileExists(src)) return false;
  if (!bReplace && FPaths::FileExists(dest)) return false;
  const FString destFolder = FPaths::GetPath(dest);
  if (!destFolder.empty() && !MakeDirectory(destFolder, /*bTree=*/true)) return false;
  if (::rename(src.c_str(), dest.c_str()) == 0) return true;
  // rename cannot cross file systems and reports EXDEV; other errors are final.
  if (errno != EXDEV) return false;
  // Another file system: copy, then remove the source.
  std::error_code ec;
  fs::copy_file(src, dest, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::remove(src, ec);
  return true;
}

int64 IFileManager::FileSize(const FString& path) const {
  struct stat st {};
  if (!IsUsablePath(path) || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64>(st.st_size);
}

FDateTime IFileManager::GetTimeStamp(const FString& path) const {
  struct stat st {};
  if (!IsUsablePath(path) || ::stat(path.c_str(), &st) != 0) return FDateTime::MinValue();
  // The nanoseconds are passed on in units of 100, so 1500 ns adds 15.
  return FDateTime::FromUnixTimestamp(st.st_mtim.tv_sec) + FTimespan(st.st_mtim.tv_nsec / 100);
}

void IFileManager::FindFiles(std::vector<FString>& out, const FString& folder, const FString& extension) const {
  out.clear();
  std::string_view ext = extension;
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (ext == "*") ext = {};
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    FString name = it->path().filename().string();
    if (!ext.empty() && !kelvo::str::EqualsIgnoreCase(FPaths::GetExtension(name), ext)) continue;
    out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
}

void IFileManager::FindFilesRecursive(std::vector<FString>& out, const FString& startFolder, const FString& wildcard,
                                      bool bFiles, bool bDirectories, bool bClearOut) const {
  if (bClearOut) out.clear();
  // Sorted separately, so that with bClearOut false the entries already in out keep their order
  // and stay in front.
  std::vector<FString> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(startFolder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    // is_directory follows links, hence the second test. A link to a regular file still counts as
    // a file below.
    const bool bIsDir = it->is_directory(typeEc) && !it->is_symlink(typeEc);
    const bool bIsFile = it->is_regular_file(typeEc);
    if (!((bIsDir && bDirectories) || (bIsFile && bFiles))) continue;
    // Only the last path component is compared, and a folder that does not match is still
    // searched.
    if (!wildcard.empty() && !kelvo::str::MatchesWildcard(it->path().filename().string(), wildcard)) continue;
    found.push_back(it->path().generic_string());
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
}
