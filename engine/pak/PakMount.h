#pragma once
// Mounting a pack so that its assets load by package path: the pack goes on
// the layer of mounted packs and the root its registry folder names
// ("Plugins/Forest/AssetRegistry.bin" -> "/Forest/") is mapped to that
// folder's "Content/"; that registry file is merged into the asset registry.

#include "engine/core/String.h"
#include "engine/core/Types.h"

enum class EPakMountResult : uint8 {
  Mounted,
  NotValid,     // not a pack
  NoRoot,       // no "<Name>/AssetRegistry.bin" in it
  RootTaken,    // its root is the application's own content, not a pack's
  MountFailed,  // the layer could not unpack it
};

struct FPakMountOutcome {
  EPakMountResult Result = EPakMountResult::NotValid;
  FString RootPath;  // "/Forest/" once mounted
  // Why a pack is not valid (an encrypted pack whose key is missing, ...).
  FString Error;
  // Why the pack's registry file was not merged; its assets are then not
  // listed, though they still load by path.
  FString RegistryError;
};

// `MountPath`, when not empty, replaces the pack's own mount point.
FPakMountOutcome MountPakWithContentRoot(const FString& PakFilename, uint32 Order, const FString& MountPath);
