#include "engine/framework/AssetRegistry.h"

#include <algorithm>

#include "engine/core/FileManager.h"
#include "engine/framework/AssetRegistryState.h"
#include "engine/framework/PackageName.h"

IAssetRegistry& IAssetRegistry::Get() {
  static IAssetRegistry registry;
  return registry;
}

void IAssetRegistry::ScanIfStale() {
  if (!bStale && ScannedGeneration == FPackageName::Generation()) return;
  bStale = false;
  ScannedGeneration = FPackageName::Generation();
  Assets.clear();
  for (const FPackageName::FMountPoint& Mount : FPackageName::GetMountPoints()) {
    if (IsUnscanned(Mount.ContentPath)) continue;
    std::vector<FString> Files;
    IFileManager::Get().FindFilesRecursive(Files, Mount.ContentPath, "*.json", true, false);
    std::sort(Files.begin(), Files.end());
    for (const FString& File : Files) {
      FString Package;
      if (!FPackageName::TryConvertFilenameToLongPackageName(Mount, File, Package)) continue;
      const TSharedPtr<FJsonObject> Json = kelvo::assets::ReadAssetFile(File);
      FString ClassText;
      if (!Json || !Json->TryGetStringField("Class", ClassText)) continue;
      FAssetData Data;
      Data.ObjectPath = FSoftObjectPath(Package);
      Data.PackageName = FName(Package);
      Data.AssetName = FName(Data.ObjectPath.GetAssetName());
      Data.AssetClass = FName(ClassText);
      Assets.push_back(std::move(Data));
    }
  }
  for (const FAssetData& Asset : Merged)
    if (std::none_of(Assets.begin(), Assets.end(),
                     [&](const FAssetData& A) { return A.ObjectPath == Asset.ObjectPath; }))
      Assets.push_back(Asset);
}

bool IAssetRegistry::IsUnscanned(const FString& Folder) const {
  return std::any_of(UnscannedFolders.begin(), UnscannedFolders.end(),
                     [&](const FString& Unscanned) { return Folder.starts_with(Unscanned); });
}

void IAssetRegistry::AppendState(const FAssetRegistryState& State) {
  for (const FAssetData& Asset : State.Assets) {
    std::erase_if(Merged, [&](const FAssetData& Old) { return Old.ObjectPath == Asset.ObjectPath; });
    Merged.push_back(Asset);
  }
  ++MergedGeneration;
  bStale = true;
}

void IAssetRegistry::AddUnscannedFolder(const FString& Folder) {
  if (Folder.empty() || IsUnscanned(Folder)) return;
  UnscannedFolders.push_back(Folder);
  bStale = true;
}

std::vector<FAssetData> IAssetRegistry::GetAssetsByClass(const FString& ClassName, bool bSearchSubClasses) {
  ScanIfStale();
  UClass* Wanted = kelvo::assets::FindClassByNameOrPath(ClassName);
  std::vector<FAssetData> Out;
  for (const FAssetData& Asset : Assets) {
    UClass* Class = kelvo::assets::FindClassByNameOrPath(Asset.AssetClass.ToString());
    // When both names resolve, the classes themselves are compared, so a name and a path of one
    // class match. Otherwise the texts must be equal, which still finds assets whose class does
    // not resolve.
    const bool bMatch = Class && Wanted ? (Class == Wanted || (bSearchSubClasses && Class->IsChildOf(Wanted)))
                                        : Asset.AssetClass == FName(ClassName);
    if (bMatch) Out.push_back(Asset);
  }
  return Out;
}

bool IAssetRegistry::GetAssetByObjectPath(const FString& ObjectPath, FAssetData& Out) {
  ScanIfStale();
  const FSoftObjectPath Path(ObjectPath);
  for (const FAssetData& Asset : Assets)
    if (Asset.ObjectPath == Path) {
      Out = Asset;
      return true;
    }
  return false;
}

std::vector<FAssetData> IAssetRegistry::GetAllAssets() {
  ScanIfStale();
  return Assets;
}

void IAssetRegistry::RemoveUnscannedFolder(const FString& Folder) {
  if (std::erase(UnscannedFolders, Folder) > 0) bStale = true;
}
