/*
 * Mounts a pack and makes its assets reachable by package path. The steps depend on each other:
 * the pack is opened, its root is worked out and checked against roots already in use, and only
 * then is it unpacked, mapped and its registry merged.
 */
#include "engine/pak/PakMount.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/PackageName.h"
#include "engine/pak/PakAssetRegistry.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakPlatformFile.h"

namespace {

// A root that maps to a folder outside the unpacked packs belongs to the
// application's content: a downloaded pack must not replace it.
bool IsHeldByOtherContent(const FString& RootPath, const FString& CacheFolder) {
  const FString Packs = FPaths::ConvertRelativePathToFull(CacheFolder);
  // The first mount with this root, in any letter case, decides. An empty Packs counts as held,
  // because every path starts with an empty string and would otherwise pass for a pack's.
  for (const FPackageName::FMountPoint& Mount : FPackageName::GetMountPoints())
    if (kelvo::str::EqualsIgnoreCase(Mount.RootPath, RootPath))
      return Packs.empty() || !Mount.ContentPath.starts_with(Packs);
  return false;
}

}  // namespace

FPakMountOutcome MountPakWithContentRoot(const FString& PakFilename, uint32 Order, const FString& MountPath) {
  FPakMountOutcome Outcome;
  const FPakFile Pak(PakFilename);
  if (!Pak.IsValid()) {
    // Result keeps its initial value, NotValid.
    Outcome.Error = Pak.GetError();
    return Outcome;
  }
  // Uses the same MountPath that Mount gets below, so the folder found here matches the layout on
  // disk.
  const FString Folder = Pak.FindRegistryFolder(MountPath);
  const FString RootPath = FPakFile::RootPathOfFolder(Folder);
  if (Folder.empty() || RootPath.empty()) {
    Outcome.Result = EPakMountResult::NoRoot;
    return Outcome;
  }
  FPakPlatformFile& Layer = FPakPlatformFile::Get();
  if (IsHeldByOtherContent(RootPath, Layer.GetCacheFolder())) {
    Outcome.Result = EPakMountResult::RootTaken;
    return Outcome;
  }
  // Mount has to run first, since GetMountedRoot is empty until the pack is on the layer. Folder
  // already includes the mount point, so the content path becomes the mounted root followed by
  // "Plugins/Forest/Content/".
  if (!Layer.Mount(Pak, Order, MountPath) ||
      !FPackageName::RegisterMountPoint(RootPath, Layer.GetMountedRoot(PakFilename) + Folder + "/Content/")) {
    Outcome.Result = EPakMountResult::MountFailed;
    return Outcome;
  }
  Outcome.Result = EPakMountResult::Mounted;
  Outcome.RootPath = RootPath;
  const FString Registry = Layer.GetMountedRoot(PakFilename) + Folder + "/AssetRegistry.bin";
  // A failed merge is logged and reported but leaves the result at Mounted.
  if (const kelvo::TExpected<void> Merged = kelvo::pak::MergeAssetRegistryFile(Registry, RootPath); !Merged) {
    Outcome.RegistryError = Merged.Error().Message;
    KELVO_LOG(LogPakFile, Warning, "%s", Outcome.RegistryError.c_str());
  }
  return Outcome;
}
