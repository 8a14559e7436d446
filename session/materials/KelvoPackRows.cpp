/*
 * Keeps the visible packs and their rows cached, with one stale flag for each list. An accessor
 * first notices changed mounts, then refills its list if the flag is set and clears it. Row lists
 * are built through Packs, so a stale pack list is renewed before its tables are read. The company
 * is not remembered with the lists: whoever changes the user has to call MarkStale.
 */
#include "session/materials/KelvoPackRows.h"

#include "engine/framework/AssetRegistry.h"
#include "engine/framework/PackageName.h"
#include "session/InstallationSettings.h"
#include "session/materials/PackRows.h"
#include "session/materials/PluginInfo.h"

void FKelvoPackRows::NoticeMountedContent() {
  // Mounts and merged pack registries both change what the packs list.
  const unsigned Generation = FPackageName::Generation() + IAssetRegistry::Get().MergeGeneration();
  if (Generation == MountGeneration) return;
  MountGeneration = Generation;
  MarkStale();
}

const TMap<FName, UPluginInfo*>& FKelvoPackRows::Packs(const FString& UserCompany) {
  NoticeMountedContent();
  // A list that is not stale is returned whatever UserCompany says.
  if (!bPacksStale) return PackInfos;
  PackInfos.Empty();
  const FString AllPacksCompany = FInstallationSettings::Load().AllPacksCompany;
  // The test for an empty setting matters: without it, a user with no company would equal an unset
  // all-packs company and see every pack.
  const bool bSeesAll = !AllPacksCompany.empty() && UserCompany == AllPacksCompany;
  for (const FAssetData& Asset : IAssetRegistry::Get().GetAssetsByClass(UPluginInfo::StaticClass()->GetPathName())) {
    // An object that is already loaded is used as it is; the asset is loaded only when there is
    // none.
    UObject* Object = Asset.ObjectPath.ResolveObject();
    if (!Object) Object = Asset.GetAsset();
    UPluginInfo* Pack = Cast<UPluginInfo>(Object);
    if (!Pack) continue;
    // Companies compare exactly: a pack is meant for one spelling.
    if (Pack->Company.empty() || Pack->Company == UserCompany || bSeesAll) PackInfos.Add(Pack->ID, Pack);
  }
  bPacksStale = false;
  return PackInfos;
}

const TMap<FName, FSceneRow>& FKelvoPackRows::SceneRows(const FString& UserCompany) {
  NoticeMountedContent();
  if (bSceneRowsStale) {
    kelvo::packs::GatherRows(Packs(UserCompany), &UPluginInfo::SceneTable, Scenes);
    bSceneRowsStale = false;
  }
  return Scenes;
}

const TMap<FName, FHdrRow>& FKelvoPackRows::HdrRows(const FString& UserCompany) {
  NoticeMountedContent();
  if (bHdrRowsStale) {
    kelvo::packs::GatherRows(Packs(UserCompany), &UPluginInfo::HDRITable, Hdrs);
    bHdrRowsStale = false;
  }
  return Hdrs;
}

const TMap<FName, FMaterialRow>& FKelvoPackRows::MaterialRows(const FString& UserCompany) {
  NoticeMountedContent();
  if (bMaterialRowsStale) {
    // Rebuilt with the rows, so a pack the user no longer sees drops out.
    MaterialPacks.Empty();
    kelvo::packs::GatherRows(Packs(UserCompany), &UPluginInfo::MaterialTable, Materials, &MaterialPacks);
    bMaterialRowsStale = false;
  }
  return Materials;
}

const TSet<FName>& FKelvoPackRows::MaterialPackIDs(const FString& UserCompany) {
  // Called for its side effect: refilling the rows also refills MaterialPacks.
  MaterialRows(UserCompany);
  return MaterialPacks;
}
