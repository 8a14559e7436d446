/*
 * Takes paths apart, joins them and resolves them, mostly as plain text without asking whether
 * they exist; FileExists and DirectoryExists query the file system. Full paths are made by
 * normalising separators, joining to a base and collapsing dots, and MakePathRelativeTo builds on
 * that result. The project folder is the one piece of shared state: it is captured at start-up,
 * can be replaced through SetProjectDir and is guarded by a mutex.
 */
#include "engine/core/Paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

constexpr bool IsSeparator(char c) noexcept { return c == '/' || c == '\\'; }

std::size_t FindLastSeparator(std::string_view path) noexcept { return path.find_last_of("/\\"); }

// Position of the extension's dot within the file-name part, or npos.
std::size_t FindExtensionDot(std::string_view path) noexcept {
  // The dot must come after the last separator: "v1.2/shot" has no extension, and "shot.0001.png"
  // has only "png".
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return dot;
  const std::size_t sep = FindLastSeparator(path);
  if (sep != std::string_view::npos && sep > dot) return std::string_view::npos;
  return dot;
}

FString WithTrailingSlash(FString dir) {
  if (dir.empty() || !IsSeparator(dir.back())) dir += '/';
  return dir;
}

FString CurrentFolder() {
  // The error_code form reports failure without throwing; the root then serves as the folder. The
  // result ends in a slash, so callers can append to it directly.
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return "/";
  FString dir = cwd.generic_string();
  return WithTrailingSlash(std::move(dir));
}

// A full folder from an environment value or a set path.
FString MakeFolder(std::string_view dir) { return WithTrailingSlash(FPaths::ConvertRelativePathToFull(dir)); }

// The constructor runs while the static in ProjectDirState is being initialised, so nothing it
// calls may ask for the project folder again. MakeFolder meets this by resolving against the
// current folder. An empty environment value counts as unset.
struct FProjectDirState {
  std::mutex Mutex;
  FString Dir;

  FProjectDirState() {
    const char* fromEnv = std::getenv("KELVO_PROJECT_DIR");
    Dir = (fromEnv && *fromEnv) ? MakeFolder(fromEnv) : CurrentFolder();
  }
};

FProjectDirState& ProjectDirState() {
  // A local static is built on first use, so it is ready even for code that runs during static
  // initialisation elsewhere, and its construction is thread-safe.
  static FProjectDirState state;
  return state;
}

// The project folder is the current folder when the program starts, not when first asked.
[[maybe_unused]] const bool GProjectDirCaptured = (ProjectDirState(), true);

// Splits off the root ("/", "C:/", "C:" or "") and returns it.
std::string_view SplitRoot(std::string_view path, std::string_view& rest) {
  // Only "/" is recognised, so separators must be normalised first. "C:/a" gives root "C:/" and
  // rest "a"; "C:a" gives "C:" and "a". Both results are views into path.
  std::size_t n = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    n = 2;
  }
  if (n < path.size() && path[n] == '/') ++n;
  rest = path.substr(n);
  return path.substr(0, n);
}

// Collapses "." and ".." in a "/"-separated path. At the root, ".." either stays
// at the root (bClampAtRoot) or fails.
bool Collapse(FString& path, bool bClampAtRoot) {
  std::string_view rest;
  const std::string_view root = SplitRoot(path, rest);
  // A trailing slash marks a folder and has to be remembered, because empty segments are dropped
  // below.
  const bool bTrailing = !rest.empty() && rest.back() == '/';
  std::vector<std::string_view> segments;
  bool bEndsInDots = false;
  // The segments are views into path, so path must stay unchanged until the result has been built
  // in a separate string. On failure it is therefore left as it was.
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view seg = rest.substr(start, end - start);
    start = end + 1;
    bEndsInDots = false;
    if (seg.empty()) continue;
    if (seg == ".") {
      bEndsInDots = true;
      continue;
    }
    if (seg == "..") {
      bEndsInDots = true;
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
        continue;
      }
      // Without a root there is nothing to clamp to, so a relative path that climbs above its
      // start fails even with bClampAtRoot.
      if (!root.empty() && bClampAtRoot) continue;
      return false;
    }
    segments.push_back(seg);
  }
  FString out(root);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  // A path ending in "." or ".." names a folder, so "/a/b/.." becomes "/a/". With no segments left
  // the root stands alone, and adding a slash would double it.
  if ((bTrailing || bEndsInDots) && !segments.empty()) out += '/';
  path = std::move(out);
  return true;
}

// Skips empty segments, so doubled or trailing slashes do not count. The views are valid only as
// long as the string behind rest.
std::vector<std::string_view> SplitSegments(std::string_view rest) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start < rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) out.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Follows symbolic links, so a link is judged by what it points to. mode is set only when the
// result is true.
bool StatMode(const FString& path, mode_t& mode) {
  struct stat st {};
  // A NUL would cut the path short at the system call.
  if (path.empty() || path.find('\0') != FString::npos || ::stat(path.c_str(), &st) != 0) return false;
  mode = st.st_mode;
  return true;
}

}  // namespace

FString FPaths::ProjectDir() {
  FProjectDirState& state = ProjectDirState();
  std::lock_guard lock(state.Mutex);
  // Returns a copy made under the lock, so a later SetProjectDir cannot change it in the caller's
  // hands.
  return state.Dir;
}

FString FPaths::ProjectSavedDir() {
  // Read on every call, unlike the project folder's variable, which is read once. A relative value
  // is resolved against the current folder at that moment.
  const char* fromEnv = std::getenv("KELVO_SAVED_DIR");
  if (fromEnv && *fromEnv) return MakeFolder(fromEnv);
  return ProjectDir() + "Saved/";
}

FString FPaths::ProjectContentDir() { return ProjectDir() + "Content/"; }

void FPaths::SetProjectDir(const FString& dir) {
  // Resolved before the lock is taken, so the lock covers only the swap. An empty dir selects the
  // current folder.
  FString full = MakeFolder(dir);
  FProjectDirState& state = ProjectDirState();
  std::lock_guard lock(state.Mutex);
  state.Dir = std::move(full);
}

FString FPaths::CombineInternal(std::initializer_list<std::string_view> parts) {
  FString out;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) {
      // A separator at the joint is not doubled: "a/" and "/b" give "a/b". A later part that
      // starts with a slash is still appended and does not restart the path. If stripping leaves
      // the part empty, bOutSep is true and front() is not called on it.
      const bool bOutSep = IsSeparator(out.back());
      while (bOutSep && !part.empty() && IsSeparator(part.front())) part.remove_prefix(1);
      if (!bOutSep && !IsSeparator(part.front())) out += '/';
    }
    out += part;
  }
  return out;
}

FString FPaths::GetCleanFilename(std::string_view path) {
  // A path that ends in a separator has no file name, so the result is empty; WriteOutputFile uses
  // this to refuse such paths.
  const std::size_t sep = FindLastSeparator(path);
  return FString(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

FString FPaths::GetBaseFilename(std::string_view path, bool bRemovePath) {
  const std::size_t dot = FindExtensionDot(path);
  // Removes only the last extension: "out/shot.0001.png" gives "shot.0001", or "out/shot.0001"
  // when the path is kept.
  std::string_view noExt = dot == std::string_view::npos ? path : path.substr(0, dot);
  return bRemovePath ? GetCleanFilename(noExt) : FString(noExt);
}

FString FPaths::GetExtension(std::string_view path, bool bIncludeDot) {
  const std::size_t dot = FindExtensionDot(path);
  if (dot == std::string_view::npos) return {};
  return FString(path.substr(bIncludeDot ? dot : dot + 1));
}

FString FPaths::GetPath(std::string_view path) {
  const std::size_t sep = FindLastSeparator(path);
  // The result has no trailing separator: "a/b/c.png" gives "a/b", and so does "a/b/c". A bare
  // file name gives an empty string.
  return sep == std::string_view::npos ? FString() : FString(path.substr(0, sep));
}

FString FPaths::ChangeExtension(std::string_view path, std::string_view newExtension) {
  const std::size_t dot = FindExtensionDot(path);
  // Replaces an extension but never adds one: "shot" comes back unchanged. For "shot.png", both
  // "exr" and ".exr" give "shot.exr", and an empty extension gives "shot".
  if (dot == std::string_view::npos) return FString(path);
  FString out(path.substr(0, dot));
  if (!newExtension.empty() && newExtension.front() != '.') out += '.';
  out += newExtension;
  return out;
}

FString FPaths::ConvertRelativePathToFull(std::string_view path) {
  return ConvertRelativePathToFull(CurrentFolder(), path);
}

FString FPaths::ConvertRelativePathToFull(std::string_view basePath, std::string_view path) {
  FString full = GetNormalizedFilename(path);
  // A path that is already full ignores the base. Otherwise the base is taken as a folder even
  // without a trailing slash: "/proj" and "tex/../a.png" join to "/proj/tex/../a.png" and collapse
  // to "/proj/a.png".
  if (IsRelative(full)) {
    FString base = GetNormalizedFilename(basePath);
    if (IsRelative(base)) base = CurrentFolder() + base;
    full = Combine(base, full);
    // An empty path means the base folder itself, so it gets the slash that marks a folder.
    if (path.empty()) full = WithTrailingSlash(std::move(full));
  }
  // The result can be ignored: the path has a root by now, and with clamping a rooted path cannot
  // fail.
  Collapse(full, /*bClampAtRoot=*/true);
  return full;
}

void FPaths::NormalizeFilename(FString& path) {
  for (char& c : path)
    if (c == '\\') c = '/';
}

FString FPaths::GetNormalizedFilename(std::string_view path) {
  FString out(path);
  NormalizeFilename(out);
  return out;
}

bool FPaths::CollapseRelativeDirectories(FString& path) {
  // Works on a copy so that a failure leaves path untouched, down to its backslashes.
  FString work = GetNormalizedFilename(path);
  if (!Collapse(work, /*bClampAtRoot=*/false)) return false;
  path = std::move(work);
  return true;
}

bool FPaths::MakePathRelativeTo(FString& path, std::string_view relativeTo) {
  const FString target = ConvertRelativePathToFull(path);
  FString from = ConvertRelativePathToFull(relativeTo);
  // Without a trailing separator relativeTo is taken as a file, and its folder is the starting
  // point; "/a/d" and "/a/d/" therefore give different results.
  if (!relativeTo.empty() && !IsSeparator(relativeTo.back())) from = GetPath(from);

  std::string_view targetRest, fromRest;
  const std::string_view targetRoot = SplitRoot(target, targetRest);
  const std::string_view fromRoot = SplitRoot(from, fromRest);
  // Nothing relative leads from one drive to another. Case is ignored so that "c:/" and "C:/"
  // match, while the segments below are compared exactly.
  if (!kelvo::str::EqualsIgnoreCase(targetRoot, fromRoot)) return false;

  const auto targetSegs = SplitSegments(targetRest);
  const auto fromSegs = SplitSegments(fromRest);
  std::size_t common = 0;
  while (common < targetSegs.size() && common < fromSegs.size() && targetSegs[common] == fromSegs[common]) ++common;

  FString out;
  // One step up for each folder not shared, then down to the target: from "/a/d/" to "/a/b/c.png"
  // only "a" is common, which gives "../b/c.png".
  for (std::size_t i = common; i < fromSegs.size(); ++i) out += "../";
  for (std::size_t i = common; i < targetSegs.size(); ++i) {
    out += targetSegs[i];
    if (i + 1 < targetSegs.size()) out += '/';
  }
  // Restores the slash of a folder target, which SplitSegments dropped. If the target is the
  // starting folder itself, the result stays empty, as a lone "/" would mean the root.
  if (!target.empty() && target.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  path = std::move(out);
  return true;
}

bool FPaths::IsRelative(std::string_view path) {
  if (!path.empty() && IsSeparator(path.front())) return false;
  // A drive prefix counts as full even without a slash after it, so "C:a" is not joined to a base.
  // The empty path is relative.
  const bool bDrive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return !bDrive;
}

bool FPaths::FileExists(const FString& path) {
  mode_t mode = 0;
  // False for folders and devices, and also when the path cannot be examined, so false does not
  // prove that the name is free.
  return StatMode(path, mode) && S_ISREG(mode);
}

bool FPaths::DirectoryExists(const FString& path) {
  mode_t mode = 0;
  return StatMode(path, mode) && S_ISDIR(mode);
}
