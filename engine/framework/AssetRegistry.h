#pragma once
// The asset registry: what assets the mounted content holds, by class,
// without loading them.

#include <vector>

#include "engine/framework/SoftObjectPath.h"

struct FAssetRegistryState;

struct FAssetData {
  FSoftObjectPath ObjectPath;
  FName PackageName;
  FName AssetName;
  FName AssetClass;  // the "Class" text of the asset file

  UObject* GetAsset() const { return ObjectPath.TryLoad(); }
  bool IsAssetLoaded() const { return ObjectPath.ResolveObject() != nullptr; }
};

class IAssetRegistry {
 public:
  static IAssetRegistry& Get();

  // Assets whose class is `ClassName` (a class name or path); with
  // bSearchSubClasses also those of classes derived from it. In mount order,
  // then by path.
  std::vector<FAssetData> GetAssetsByClass(const FString& ClassName, bool bSearchSubClasses = false);
  bool GetAssetByObjectPath(const FString& ObjectPath, FAssetData& Out);
  std::vector<FAssetData> GetAllAssets();

  // Adds a serialised registry's assets (a mounted pack's), replacing entries
  // of the same object path; they stay until the process ends.
  void AppendState(const FAssetRegistryState& State);
  // Content below this folder is known only from registry files, never by
  // scanning it: what a pack lists is what its registry says.
  void AddUnscannedFolder(const FString& Folder);
  void RemoveUnscannedFolder(const FString& Folder);
  // Bumped on every merge, so caches of the listed assets know to refresh.
  unsigned MergeGeneration() const { return MergedGeneration; }

 private:
  void ScanIfStale();
  bool IsUnscanned(const FString& Folder) const;

  std::vector<FAssetData> Assets;
  std::vector<FAssetData> Merged;
  std::vector<FString> UnscannedFolders;
  unsigned ScannedGeneration = 0;
  unsigned MergedGeneration = 0;
  bool bStale = false;
};
