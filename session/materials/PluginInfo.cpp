/*
 * Fills a content pack's info from its JSON: the id first, then title and company, then the three
 * tables. A field that cannot be read ends the load with false, and members set before it keep
 * their new values.
 */
#include "session/materials/PluginInfo.h"

#include "engine/core/Log.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/DataTable.h"
#include "session/scenes/RowFields.h"

KELVO_IMPLEMENT_CLASS(UPluginInfo, "PluginInfo", "/Script/KELVO")

namespace {

bool ReadTable(const FJsonObject& Json, const FString& Key, const FAssetLoadContext& Context, UDataTable*& Out) {
  FString Path;
  if (!kelvo::rows::ReadStringOrNull(Json, Key, Path)) return false;
  // An empty path means the pack has no such table and is not reported; a path that fails to load
  // is logged but still counts as read.
  Out = Path.empty() ? nullptr : LoadObject<UDataTable>(Path);
  if (!Path.empty() && !Out)
    KELVO_LOG(LogKelvo, Warning, "%s: %s %s did not load", Context.Filename.c_str(), Key.c_str(), Path.c_str());
  return true;
}

}  // namespace

bool UPluginInfo::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString Id;
  // An id that makes a None name is refused like a missing one.
  if (!Json.TryGetStringField("ID", Id) || FName(Id).IsNone()) {
    KELVO_LOG(LogKelvo, Warning, "%s: a content pack info needs an \"ID\"", Context.Filename.c_str());
    return false;
  }
  ID = FName(Id);
  FString CompanyText;
  if (!kelvo::rows::ReadText(Json, "Title", Title) || !kelvo::rows::ReadStringOrNull(Json, "Company", CompanyText))
    return false;
  Company = CompanyText;
  return ReadTable(Json, "MaterialTable", Context, MaterialTable) && ReadTable(Json, "HDRITable", Context, HDRITable) &&
         ReadTable(Json, "SceneTable", Context, SceneTable);
}
