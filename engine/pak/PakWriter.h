#pragma once
// Writing a content pack from a folder, as a publisher does: every file
// below the folder, the manifest naming its mount point, and for each
// "<Root>/Content/" a registry file "<Root>/AssetRegistry.bin" listing the
// assets found there (unless the folder brings its own). Sealed with a key
// when one is given.

#include <optional>

#include "engine/core/Expected.h"
#include "engine/core/Guid.h"
#include "engine/framework/AssetRegistryState.h"
#include "engine/pak/PakEncryption.h"

namespace kelvo::pak {

struct FPackKey {
  FGuid Guid;
  FPakAesKey Key{};
};

// The assets of `ContentFolder` as packages below `RootPath` ("/Forest/"):
// each *.json file whose object has a string "Class".
FAssetRegistryState ScanContentFolder(const FString& ContentFolder, const FString& RootPath);
TExpected<void> WritePack(const FString& Folder, const FString& MountPoint, const FString& OutPak,
                          const std::optional<FPackKey>& Key = std::nullopt);

}  // namespace kelvo::pak
