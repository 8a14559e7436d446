#pragma once
// USceneManager: a scene and HDR chooser that the content makes for itself.
// It keeps its own current scene and HDR ids and its own HDR rows, filled
// once from the content packs it is first given; the settings record and the
// packs come from the caller. It loads nothing.

#include "engine/core/Map.h"
#include "engine/core/Math.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/Object.h"
#include "session/KelvoDelegates.h"
#include "session/scenes/SceneRows.h"

class UPluginInfo;
struct FKelvoSettings;

class USceneManager : public UObject {
  KELVO_CLASS(USceneManager, UObject)

 public:
  // The HDR rows of PluginInfo's packs, gathered on the first call; later
  // calls give that first result whatever they are passed.
  TMap<FName, FHdrRow> GetHDRIRows(const TMap<FName, UPluginInfo*>& PluginInfo) const;
  // The row with the adjustments that UserKelvoSettings keeps for it; false
  // (OutHdrRow unchanged) when there is no such row.
  bool GetHdrRow(const FString& InHdrRowID, FHdrRow& OutHdrRow, const FKelvoSettings& UserKelvoSettings,
                 const TMap<FName, UPluginInfo*>& PluginInfo) const;
  bool GetCurrentHdrRow(FHdrRow& CurrentHdrRow, const FKelvoSettings& UserKelvoSettings,
                        const TMap<FName, UPluginInfo*>& PluginInfo) const;
  FName GetCurrentHdrRowID() const { return CurrentHdrRowID; }
  FName GetCurrentSceneRowName() const { return CurrentSceneRowName; }
  // Makes an existing row current and broadcasts OnCurrentHdrChanged; the
  // current id, changed or not.
  FName SetCurrentHdrRow(FName HdrID, const FKelvoSettings& UserKelvoSettings,
                         const TMap<FName, UPluginInfo*>& PluginInfo);
  // The new name, or None when it already was the current one.
  FName SetCurrentScene(FName SceneRowName);

  static void RegisterFunctions(UClass& Class);

  // For the content; nothing here broadcasts or writes them.
  FOnCurrentSceneChanged OnCurrentSceneChanged;
  FVector MaxVolumeOrigin;
  FVector MaxVolumeBoxExtent;

  FOnCurrentHdrChanged OnCurrentHdrChanged;

 private:
  mutable TMap<FName, FHdrRow> HdrRows;
  mutable bool bHdrRowsDirty = true;
  FName CurrentHdrRowID;
  FName CurrentSceneRowName;
};
