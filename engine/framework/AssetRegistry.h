#pragma once
// The asset registry: what assets the mounted content holds, by class,
// without loading them.

#include <vector>

#include "engine/framework/SoftObjectPath.h"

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

 private:
  void ScanIfStale();

  std::vector<FAssetData> Assets;
  unsigned ScannedGeneration = 0;
};
