#pragma once
// FPakFile: reads one content pack. A pack is a zip archive whose entry
// "PakManifest.json" names its mount point:
//   {"MountPoint": "Plugins/", "AssetRegistry": "Forest/AssetRegistry.bin"}
// The other entries are its files, addressed relative to the mount point.
// A pack holds data only; nothing in it is run. An encrypted pack (see
// PakEncryption.h) opens only with its registered key: it is unsealed into a
// private temporary file that lives as long as the FPakFile.

#include <memory>
#include <vector>

#include "engine/core/Expected.h"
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
  bool IsEncrypted() const { return bEncrypted; }
  // The folder, below `MountPoint` (the pack's own when empty), of the first
  // file named ".../AssetRegistry.bin" (letter case as written): the folder
  // whose "Content/" holds the pack's assets. Empty when there is none.
  FString FindRegistryFolder(const FString& MountPoint) const;
  // The package root a registry folder names: "Plugins/Forest" -> "/Forest/";
  // empty when its last segment is empty or not a plain name.
  static FString RootPathOfFolder(const FString& RegistryFolder);

  // Writes every file below `Folder` (made fresh), or says why it could not.
  kelvo::TExpected<void> Extract(const FString& Folder, uint64 MaxTotalBytes = uint64(8) << 30) const;
  // The same, false with the reason in OutError.
  bool ExtractTo(const FString& Folder, FString& OutError, uint64 MaxTotalBytes = uint64(8) << 30) const;

 private:
  struct FUnsealed;
  FString Filename;
  // The zip read: the file itself, or the unsealed copy of an encrypted pack.
  FString ZipPath;
  std::shared_ptr<const FUnsealed> Unsealed;
  bool bEncrypted = false;
  FString MountPoint;
  FString AssetRegistry;
  std::vector<FString> Files;
  int64 Size = 0;
  bool bValid = false;
  FString Error;
};
