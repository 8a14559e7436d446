#pragma once
// FPakPlatformFile: the process's layer of mounted content packs. A mounted
// pack is unpacked into a folder of its own under the saved folder, so each
// pack keeps its own root and a newer pack never hides an older one; the
// order ranks packs that hold the same file.

#include <mutex>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

class FPakFile;

class FPakPlatformFile {
 public:
  static FPakPlatformFile& Get();

  FPakPlatformFile(const FPakPlatformFile&) = delete;
  FPakPlatformFile& operator=(const FPakPlatformFile&) = delete;

  // Mounts (again) the pack at `PakFilename`. `MountPath`, when not empty,
  // replaces the pack's own mount point (a relative folder).
  bool Mount(const FString& PakFilename, uint32 Order, const FString& MountPath = {});
  // The same with the pack already opened (an encrypted one is unsealed once).
  bool Mount(const FPakFile& Pak, uint32 Order, const FString& MountPath = {});
  bool Unmount(const FString& PakFilename);
  // File names of the mounted packs, highest order first (newest first within one order).
  std::vector<FString> GetMountedPakFilenames() const;
  // The folder a mounted pack's mount point stands for on disk; empty when not mounted.
  FString GetMountedRoot(const FString& PakFilename) const;
  // The file's full path inside the highest-ranked pack that holds it, or empty.
  FString FindFile(const FString& RelativePath) const;
  // Paths relative to the packs' mount roots of every mounted file under
  // `Directory` (relative; "" for all), with duplicates ranked away.
  std::vector<FString> FindFiles(const FString& Directory, bool bRecursive) const;
  // Where the packs are unpacked; tests move it.
  void SetCacheFolder(const FString& Folder);
  FString GetCacheFolder() const;

 private:
  FPakPlatformFile();
  struct FMounted {
    FString Filename;
    uint32 Order = 0;
    FString Root;
    std::vector<FString> Files;  // relative to Root
    uint64 Sequence = 0;
  };
  mutable std::mutex Mutex;
  std::vector<FMounted> Mounted;
  FString CacheFolder;
  uint64 NextSequence = 1;
};
