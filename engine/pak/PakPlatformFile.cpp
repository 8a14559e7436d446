/*
 * Keeps the ranked list of mounted packs and answers file lookups from it. Mount unpacks a pack
 * into a numbered folder below the cache folder and records its file names; the lookups search
 * those records and do not look at the disk. The list stays sorted from highest to lowest rank,
 * which is what lets a lookup stop at its first match. One mutex guards the list, the cache folder
 * and the counter.
 */
#include "engine/pak/PakPlatformFile.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Paths.h"
#include "engine/framework/AssetRegistry.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/pak/PakEncryption.h"
#include "engine/pak/PakFile.h"

namespace fs = std::filesystem;

FPakPlatformFile& FPakPlatformFile::Get() {
  static FPakPlatformFile Layer;
  return Layer;
}

// Runs on the first call of Get, which is when the key handler is added.
FPakPlatformFile::FPakPlatformFile() : CacheFolder(FPaths::ProjectSavedDir() + "PakCache/") {
  // The layer learns pack keys where the engine announces them.
  FCoreDelegates::RegisterEncryptionKey.AddLambda(
      [](const FGuid& Guid, const std::array<uint8, 32>& Key) { FPakEncryptionKeys::Get().Register(Guid, Key); });
}

void FPakPlatformFile::SetCacheFolder(const FString& Folder) {
  std::lock_guard Lock(Mutex);
  // Paths are built by plain joining, so a missing slash is added; an empty folder stays empty.
  // Packs already mounted keep the root they were given.
  CacheFolder = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

FString FPakPlatformFile::GetCacheFolder() const {
  std::lock_guard Lock(Mutex);
  return CacheFolder;
}

bool FPakPlatformFile::Mount(const FString& PakFilename, uint32 Order, const FString& MountPath) {
  return Mount(FPakFile(PakFilename), Order, MountPath);
}

bool FPakPlatformFile::Mount(const FPakFile& Pak, uint32 Order, const FString& MountPath) {
  if (!Pak.IsValid()) return false;
  const FString& PakFilename = Pak.GetFilename();
  FString MountPoint = MountPath.empty() ? Pak.GetMountPoint() : MountPath;
  if (!MountPoint.empty() && MountPoint.back() != '/') MountPoint += '/';
  // Two dots anywhere are refused, even inside a name, and so is an absolute path, because the
  // mount point is joined to the unpack folder.
  if (MountPoint.find("..") != FString::npos || (!MountPoint.empty() && MountPoint.front() == '/')) return false;

  std::unique_lock Lock(Mutex);
  // The number gives each mount a folder of its own, such as "3-Forest/", so mounting a pack again
  // does not write over the copy in use.
  const uint64 Sequence = NextSequence++;
  const FString Unpacked = CacheFolder + std::to_string(Sequence) + "-" + FPaths::GetBaseFilename(PakFilename) + "/";
  // Unpacking can take long, so it runs without the lock and lookups go on meanwhile.
  Lock.unlock();
  FString Error;
  if (!Pak.ExtractTo(Unpacked + MountPoint, Error)) {
    std::error_code ec;
    fs::remove_all(fs::path(Unpacked), ec);
    return false;
  }
  Lock.lock();
  // The earlier mount of this pack goes only now that the new copy is complete; a failed unpack
  // returns above and leaves it in place.
  std::erase_if(Mounted, [&](const FMounted& M) {
    if (M.Filename != PakFilename) return false;
    std::error_code ec;
    fs::remove_all(fs::path(M.Root), ec);
    return true;
  });
  // A pack's assets are listed from its registry file, not found by scanning.
  IAssetRegistry::Get().AddUnscannedFolder(FPaths::ConvertRelativePathToFull(Unpacked));
  FMounted Entry;
  Entry.Filename = PakFilename;
  Entry.Order = Order;
  Entry.Root = Unpacked;
  // Stored with the mount point in front, so Root plus a listed name is the path on disk.
  for (const FString& File : Pak.GetFiles()) Entry.Files.push_back(MountPoint + File);
  Entry.Sequence = Sequence;
  Mounted.push_back(std::move(Entry));
  // A higher Order comes first, then the later mount. Packs with order 4 (first), 9 (second) and 4
  // (third) are ranked second, third, first.
  std::stable_sort(Mounted.begin(), Mounted.end(), [](const FMounted& A, const FMounted& B) {
    return A.Order != B.Order ? A.Order > B.Order : A.Sequence > B.Sequence;
  });
  return true;
}

// Deletes the unpacked files as well, so paths handed out earlier by FindFile for this pack stop
// working.
bool FPakPlatformFile::Unmount(const FString& PakFilename) {
  std::lock_guard Lock(Mutex);
  const auto Found =
      std::find_if(Mounted.begin(), Mounted.end(), [&](const FMounted& M) { return M.Filename == PakFilename; });
  if (Found == Mounted.end()) return false;
  std::error_code ec;
  fs::remove_all(fs::path(Found->Root), ec);
  Mounted.erase(Found);
  return true;
}

std::vector<FString> FPakPlatformFile::GetMountedPakFilenames() const {
  std::lock_guard Lock(Mutex);
  std::vector<FString> Names;
  for (const FMounted& M : Mounted) Names.push_back(M.Filename);
  return Names;
}

FString FPakPlatformFile::GetMountedRoot(const FString& PakFilename) const {
  std::lock_guard Lock(Mutex);
  for (const FMounted& M : Mounted)
    if (M.Filename == PakFilename) return M.Root;
  return {};
}

FString FPakPlatformFile::FindFile(const FString& RelativePath) const {
  std::lock_guard Lock(Mutex);
  // The name must match a recorded one exactly, letter case included.
  for (const FMounted& M : Mounted)
    if (std::find(M.Files.begin(), M.Files.end(), RelativePath) != M.Files.end()) return M.Root + RelativePath;
  return {};
}

std::vector<FString> FPakPlatformFile::FindFiles(const FString& Directory, bool bRecursive) const {
  FString Prefix = Directory;
  // The slash keeps "Plug" from matching "Plugins/a.json".
  if (!Prefix.empty() && Prefix.back() != '/') Prefix += '/';
  std::lock_guard Lock(Mutex);
  std::vector<FString> Found;
  for (const FMounted& M : Mounted)
    for (const FString& File : M.Files) {
      if (File.compare(0, Prefix.size(), Prefix) != 0) continue;
      // A further slash after the prefix means the file lies in a subfolder.
      if (!bRecursive && File.find('/', Prefix.size()) != FString::npos) continue;
      // Packs are visited in rank order, so the name keeps the position of its highest-ranked
      // holder.
      if (std::find(Found.begin(), Found.end(), File) == Found.end()) Found.push_back(File);
    }
  return Found;
}
