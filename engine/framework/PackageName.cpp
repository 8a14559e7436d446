/*
 * Translates between package paths and asset files through one process-wide table of mounts. Both
 * directions find the mount by prefix, check the remainder with IsSafeRelative and join it to the
 * mount's other side. Changes to the table raise a generation number, which callers can compare
 * with the one they saw last. Object paths are split by text alone, without the table.
 */
#include "engine/framework/PackageName.h"

#include <algorithm>

#include "engine/core/Paths.h"

namespace {

struct FMounts {
  std::vector<FPackageName::FMountPoint> Points;
  unsigned Generation = 1;
};

// Built on first use, so a mount can be registered even while other statics are still being
// initialised.
FMounts& Mounts() {
  static FMounts mounts;
  return mounts;
}

// Checks the part of a path after its mount root: "Lights/Table" passes, while "Lights//Table",
// "../Table" and "Lights/Table.json" do not.
bool IsSafeRelative(std::string_view rel) {
  if (rel.empty()) return false;
  if (rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos) return false;
  // A dot would end the package part of an object path, so no segment has one
  // (which also refuses "." and "..").
  if (rel.find('.') != std::string_view::npos) return false;
  for (const FString& segment : kelvo::str::Split(rel, '/', false))
    if (segment.empty()) return false;
  return true;
}

}  // namespace

bool FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath) {
  // The shortest root that passes is "/A/"; the length test refuses "/" and "//", which would
  // satisfy the two slash tests.
  if (RootPath.size() < 3 || RootPath.front() != '/' || RootPath.back() != '/') return false;
  FString Content = FPaths::ConvertRelativePathToFull(ContentPath);
  if (Content.empty()) return false;
  // The closing slash makes the prefix tests stop at a folder boundary: "/data/Game/" does not
  // match "/data/GameOld/A.json".
  if (Content.back() != '/') Content += '/';
  auto& points = Mounts().Points;
  auto it = std::find_if(points.begin(), points.end(),
                         [&](const FMountPoint& p) { return kelvo::str::EqualsIgnoreCase(p.RootPath, RootPath); });
  if (it != points.end()) {
    if (it->ContentPath == Content) return true;  // mounting again changes nothing
    // The entry keeps its place in the list and the spelling of its root; only the folder changes.
    it->ContentPath = Content;
  } else {
    points.push_back({RootPath, Content});
  }
  ++Mounts().Generation;
  return true;
}

void FPackageName::UnregisterMountPoint(const FString& RootPath) {
  if (std::erase_if(Mounts().Points,
                    [&](const FMountPoint& p) { return kelvo::str::EqualsIgnoreCase(p.RootPath, RootPath); }) > 0)
    ++Mounts().Generation;
}

std::vector<FPackageName::FMountPoint> FPackageName::GetMountPoints() { return Mounts().Points; }

unsigned FPackageName::Generation() { return Mounts().Generation; }

bool FPackageName::TryConvertLongPackageNameToFilename(const FString& PackageName, FString& OutFilename,
                                                       const FString& Extension) {
  // The first mount whose root matches, ignoring case, decides: an unsafe remainder fails here and
  // later mounts are not tried.
  for (const FMountPoint& p : Mounts().Points) {
    if (!kelvo::str::StartsWithIgnoreCase(PackageName, p.RootPath)) continue;
    const std::string_view rel = std::string_view(PackageName).substr(p.RootPath.size());
    if (!IsSafeRelative(rel)) return false;
    OutFilename = p.ContentPath + FString(rel) + Extension;
    return true;
  }
  return false;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FString& Filename, FString& OutPackageName) {
  const FString Full = FPaths::ConvertRelativePathToFull(Filename);
  // Folders are compared with case, unlike roots. When several mounts share a folder, the one
  // registered first names the package.
  for (const FMountPoint& p : Mounts().Points)
    if (Full.starts_with(p.ContentPath)) return TryConvertFilenameToLongPackageName(p, Full, OutPackageName);
  return false;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FMountPoint& Mount, const FString& Filename,
                                                       FString& OutPackageName) {
  const FString Full = FPaths::ConvertRelativePathToFull(Filename);
  if (!Full.starts_with(Mount.ContentPath)) return false;
  FString rel = Full.substr(Mount.ContentPath.size());
  const std::size_t dot = rel.rfind('.');
  const std::size_t slash = rel.rfind('/');
  // Only a dot after the last slash starts an extension: "Lights/Table.json" becomes
  // "Lights/Table". Just one extension goes, so "Table.v2.json" leaves "Table.v2", which
  // IsSafeRelative refuses.
  if (dot != FString::npos && (slash == FString::npos || dot > slash)) rel.resize(dot);
  if (!IsSafeRelative(rel)) return false;
  OutPackageName = Mount.RootPath + rel;
  return true;
}

bool FPackageName::IsUnderMountPoint(const FString& Filename) {
  const FString Full = FPaths::ConvertRelativePathToFull(Filename);
  return std::any_of(Mounts().Points.begin(), Mounts().Points.end(), [&](const FMountPoint& p) {
    // Strictly longer, because the mount folder itself is not a file inside it.
    return Full.size() > p.ContentPath.size() && Full.starts_with(p.ContentPath);
  });
}

FString FPackageName::ObjectPathToPackageName(const FString& ObjectPath) {
  const std::size_t dot = ObjectPath.find('.');
  return dot == FString::npos ? ObjectPath : ObjectPath.substr(0, dot);
}

FString FPackageName::ObjectPathToObjectName(const FString& ObjectPath) {
  const std::size_t dot = ObjectPath.find('.');
  // Everything after the first dot is the name; without a dot the last path segment serves, so
  // "/Game/A/B" also gives "B".
  if (dot != FString::npos) return ObjectPath.substr(dot + 1);
  const std::size_t slash = ObjectPath.rfind('/');
  return slash == FString::npos ? ObjectPath : ObjectPath.substr(slash + 1);
}

// Judges the form only: a valid name need not belong to a registered mount.
bool FPackageName::IsValidLongPackageName(const FString& PackageName) {
  if (PackageName.size() < 2 || PackageName.front() != '/') return false;
  return IsSafeRelative(std::string_view(PackageName).substr(1));
}
