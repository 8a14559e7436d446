#pragma once
// FKelvoPackRows: the content packs a user may see and the scene, HDR and
// material rows gathered from them. Each list is built on first use and
// kept until it goes stale: a pack mounted since (a downloaded one), or
// another user. Rows are keyed by "<pack id>:<row name>".

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "session/materials/MaterialRow.h"
#include "session/scenes/SceneRows.h"

class UPluginInfo;

class FKelvoPackRows {
 public:
  // Packs without a company are everybody's; the rest are for their company
  // (compared exactly), or for everyone of the installation's all-packs company.
  const TMap<FName, UPluginInfo*>& Packs(const FString& UserCompany);
  const TMap<FName, FSceneRow>& SceneRows(const FString& UserCompany);
  const TMap<FName, FHdrRow>& HdrRows(const FString& UserCompany);
  const TMap<FName, FMaterialRow>& MaterialRows(const FString& UserCompany);
  // The ids of the packs that contribute material rows.
  const TSet<FName>& MaterialPackIDs(const FString& UserCompany);

  // Another user's filter applies to every list.
  void MarkStale() { bPacksStale = bSceneRowsStale = bHdrRowsStale = bMaterialRowsStale = true; }
  // The pack list alone is gathered again; the rows keep what they were built from.
  void MarkPacksStale() { bPacksStale = true; }
  bool ArePacksStale() const { return bPacksStale; }
  bool AreSceneRowsStale() const { return bSceneRowsStale; }
  bool AreHdrRowsStale() const { return bHdrRowsStale; }
  bool AreMaterialRowsStale() const { return bMaterialRowsStale; }

 private:
  // The content mounts seen when the lists were gathered.
  void NoticeMountedContent();
  unsigned MountGeneration = 0;
  TMap<FName, UPluginInfo*> PackInfos;
  TMap<FName, FSceneRow> Scenes;
  TMap<FName, FHdrRow> Hdrs;
  TMap<FName, FMaterialRow> Materials;
  TSet<FName> MaterialPacks;
  bool bPacksStale = true;
  bool bSceneRowsStale = true;
  bool bHdrRowsStale = true;
  bool bMaterialRowsStale = true;
};
