/*
 * Reads the list of colour space names from asset JSON and keeps one display configuration for
 * each viewport client. The manager is a single shared object that holds its clients weakly;
 * entries of destroyed clients are dropped on the next FindOrAddDisplayConfiguration.
 */
#include "engine/framework/OpenColorIO.h"

#include <algorithm>

#include "engine/framework/GameViewportClient.h"
#include "engine/json/JsonValue.h"

KELVO_IMPLEMENT_CLASS(UOpenColorIOConfiguration, "OpenColorIOConfiguration", "/Script/OpenColorIO")

bool UOpenColorIOConfiguration::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  (void)Context;
  // Loading again replaces the list; a missing or non-array field leaves it empty and still counts
  // as success.
  DesiredColorSpaces.clear();
  const std::vector<TSharedPtr<FJsonValue>>* Spaces = nullptr;
  const TSharedPtr<FJsonValue> Field = Json.TryGetField("ColorSpaces");
  if (Field && Field->TryGetArray(Spaces)) {
    for (const auto& Space : *Spaces) {
      FString Name;
      if (Space && Space->TryGetString(Name)) DesiredColorSpaces.push_back(Name);
    }
  }
  return true;
}

FOpenColorIODisplayManager& FOpenColorIODisplayManager::Get() {
  static FOpenColorIODisplayManager Manager;
  return Manager;
}

// The reference points into the Entries vector, so use it before the next call that adds or
// removes an entry.
FOpenColorIODisplayConfiguration& FOpenColorIODisplayManager::FindOrAddDisplayConfiguration(
    const UGameViewportClient* Client) {
  std::erase_if(Entries, [](const FEntry& Entry) { return Entry.Client.IsStale(); });
  for (FEntry& Entry : Entries)
    if (Entry.Client.Get() == Client) return Entry.Configuration;
  Entries.push_back({TWeakObjectPtr<UGameViewportClient>(Client), {}});
  return Entries.back().Configuration;
}

const FOpenColorIODisplayConfiguration* FOpenColorIODisplayManager::GetDisplayConfiguration(
    const UGameViewportClient* Client) const {
  // Without the test of Client, a null argument would match an entry whose client is gone, since
  // its weak pointer gives null as well.
  for (const FEntry& Entry : Entries)
    if (Client && Entry.Client.Get() == Client) return &Entry.Configuration;
  return nullptr;
}

bool FOpenColorIODisplayManager::RemoveDisplayConfiguration(const UGameViewportClient* Client) {
  return std::erase_if(Entries, [Client](const FEntry& Entry) { return Client && Entry.Client.Get() == Client; }) > 0;
}
