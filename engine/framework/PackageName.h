#pragma once
// Mount points map package paths ("/Game/Lights/LightTypeTable") to asset
// files on disk ("<root>/Lights/LightTypeTable.json").

#include <vector>

#include "engine/core/String.h"

class FPackageName {
 public:
  struct FMountPoint {
    FString RootPath;     // "/Game/"
    FString ContentPath;  // absolute folder, ending with "/"
  };

  // Registers or replaces a mount; RootPath must look like "/Name/".
  static bool RegisterMountPoint(const FString& RootPath, const FString& ContentPath);
  static void UnregisterMountPoint(const FString& RootPath);
  static std::vector<FMountPoint> GetMountPoints();

  // The asset file of a package, or false when no mount holds it or the path
  // would leave its mount (".." segments, empty segments, backslashes).
  static bool TryConvertLongPackageNameToFilename(const FString& PackageName, FString& OutFilename,
                                                  const FString& Extension = ".json");
  // The package of an asset file under a mount; false outside every mount.
  static bool TryConvertFilenameToLongPackageName(const FString& Filename, FString& OutPackageName);
  // The same under one given mount (a folder may be mounted more than once).
  static bool TryConvertFilenameToLongPackageName(const FMountPoint& Mount, const FString& Filename,
                                                  FString& OutPackageName);
  // Whether a file lies inside the folder of some mount.
  static bool IsUnderMountPoint(const FString& Filename);
  // "/Game/A/B" from "/Game/A/B.B", and the asset name "B".
  static FString ObjectPathToPackageName(const FString& ObjectPath);
  static FString ObjectPathToObjectName(const FString& ObjectPath);
  static bool IsValidLongPackageName(const FString& PackageName);

  // Bumped on every mount change, so caches know to rescan.
  static unsigned Generation();
};
