/*
 * Resolves HDR ids in two layers: the pack rows, gathered once into a cache, and the user's
 * adjustments, laid over a copy at each lookup. The current-row methods look rows up through
 * GetHdrRow, so changed adjustments show without a new gathering. The scene name is only
 * remembered, not checked against a table.
 */
#include "session/scenes/SceneManager.h"

#include "session/KelvoSettings.h"
#include "session/materials/PackRows.h"
#include "session/scenes/HdrOverrides.h"

KELVO_IMPLEMENT_CLASS(USceneManager, "SceneManager", "/Script/KELVO")

void USceneManager::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetHDRIRows", &USceneManager::GetHDRIRows);
  Class.AddMemberFunction("GetHdrRow", &USceneManager::GetHdrRow);
  Class.AddMemberFunction("GetCurrentHdrRow", &USceneManager::GetCurrentHdrRow);
  Class.AddMemberFunction("GetCurrentHdrRowID", &USceneManager::GetCurrentHdrRowID);
  Class.AddMemberFunction("GetCurrentSceneRowName", &USceneManager::GetCurrentSceneRowName);
  Class.AddMemberFunction("SetCurrentHdrRow", &USceneManager::SetCurrentHdrRow);
  Class.AddMemberFunction("SetCurrentScene", &USceneManager::SetCurrentScene);
}

TMap<FName, FHdrRow> USceneManager::GetHDRIRows(const TMap<FName, UPluginInfo*>& PluginInfo) const {
  if (bHdrRowsDirty) {
    kelvo::packs::GatherRows(PluginInfo, &UPluginInfo::HDRITable, HdrRows);
    bHdrRowsDirty = false;
  }
  return HdrRows;
}

bool USceneManager::GetHdrRow(const FString& InHdrRowID, FHdrRow& OutHdrRow, const FKelvoSettings& UserKelvoSettings,
                              const TMap<FName, UPluginInfo*>& PluginInfo) const {
  // Called to fill HdrRows; the returned copy is dropped and the member searched.
  GetHDRIRows(PluginInfo);
  const FHdrRow* Found = HdrRows.Find(FName(InHdrRowID));
  if (!Found) return false;
  // A copy is adjusted because the cached row has to keep the pack's defaults for later lookups.
  FHdrRow Row = *Found;
  kelvo::scenes::ApplyHdrOverrides(UserKelvoSettings, InHdrRowID, Row);
  OutHdrRow = Row;
  return true;
}

bool USceneManager::GetCurrentHdrRow(FHdrRow& CurrentHdrRow, const FKelvoSettings& UserKelvoSettings,
                                     const TMap<FName, UPluginInfo*>& PluginInfo) const {
  return GetHdrRow(CurrentHdrRowID.ToString(), CurrentHdrRow, UserKelvoSettings, PluginInfo);
}

FName USceneManager::SetCurrentHdrRow(FName HdrID, const FKelvoSettings& UserKelvoSettings,
                                      const TMap<FName, UPluginInfo*>& PluginInfo) {
  FHdrRow Row;
  // Choosing the current id again ends here, without a broadcast, even if its adjustments have
  // changed.
  if (HdrID == CurrentHdrRowID || !GetHdrRow(HdrID.ToString(), Row, UserKelvoSettings, PluginInfo))
    return CurrentHdrRowID;
  CurrentHdrRowID = HdrID;
  // The id is stored first, so a listener asking for the current row gets the new one.
  OnCurrentHdrChanged.Broadcast(HdrID, Row);
  return CurrentHdrRowID;
}

FName USceneManager::SetCurrentScene(FName SceneRowName) {
  if (SceneRowName == CurrentSceneRowName) return NAME_None;
  CurrentSceneRowName = SceneRowName;
  return CurrentSceneRowName;
}
