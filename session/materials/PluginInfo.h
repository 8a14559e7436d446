#pragma once
// UPluginInfo: the info asset of a content pack. It names the pack, says which
// company it is meant for and points to the pack's tables.
// Asset JSON: {"Class": "/Script/KELVO.PluginInfo", "ID": "SceneHDR", "Title": "HDR scene",
//   "Company": "", "MaterialTable": null, "HDRITable": "/SceneHDR/Tables/HDRITable",
//   "SceneTable": "/SceneHDR/Tables/SceneTable"}

#include "engine/core/Name.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

class UDataTable;

class UPluginInfo : public UObject, public IJsonAsset {
  KELVO_CLASS(UPluginInfo, UObject)

 public:
  // False without an "ID" or with a field of the wrong type. Tables load with
  // the info; one that does not load leaves its member null.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  // First half of every row id of the pack.
  FName ID;
  FText Title;
  // The company the pack is meant for; empty for every user.
  FString Company;
  UDataTable* MaterialTable = nullptr;
  UDataTable* HDRITable = nullptr;
  UDataTable* SceneTable = nullptr;
};
