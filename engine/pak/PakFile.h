#pragma once
// FPakFile: reads one content pack. A pack is a zip archive whose entry
// "PakManifest.json" names its mount point:
//   {"MountPoint": "Plugins/", "AssetRegistry": "Forest/AssetRegistry.bin"}
// The other entries are its files, addressed relative to the mount point.
// A pack holds data only; nothing in it is run.

#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

class FPakFile {
 public:
  static constexpr const char* ManifestName = "PakManifest.json";

  explicit FPakFile(const FString& Filename);

  bool IsValid() const { return bValid; }
  // Why the pack is not valid, one line.
  const FString& GetError() const { return Error; }
  const FString& GetFilename() const { return Filename; }
  // Relative folder, "" or ending in "/".
  const FString& GetMountPoint() const { return MountPoint; }
  const FString& GetAssetRegistry() const { return AssetRegistry; }
  // Paths of the pack's files relative to the mount point, in archive order.
  const std::vector<FString>& GetFiles() const { return Files; }
  int64 TotalSize() const { return Size; }

  // Writes every file below `Folder` (made fresh); false with a reason.
  bool ExtractTo(const FString& Folder, FString& OutError, uint64 MaxTotalBytes = uint64(8) << 30) const;

 private:
  FString Filename;
  FString MountPoint;
  FString AssetRegistry;
  std::vector<FString> Files;
  int64 Size = 0;
  bool bValid = false;
  FString Error;
};
