/*
 * Brings level assets into a running world and takes them out by comparing requested flags with
 * the present state. LoadLevelInstance prepares a streaming object and adds it to the world's
 * list; the actors spawn later, when UWorld::UpdateLevelStreaming calls UpdateStreamingState. That
 * step loads, then shows or hides, then unloads, with an event after each change. When it returns
 * false, the world drops the object and marks it as garbage.
 */
#include "engine/framework/LevelStreaming.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/Level.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(ULevelStreaming, "LevelStreaming", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ULevelStreamingDynamic, "LevelStreamingDynamic", "/Script/Engine")

bool ULevelStreaming::IsLevelLoaded() const { return LoadedLevel.IsValid(); }

ULevel* ULevelStreaming::GetLoadedLevel() const { return LoadedLevel.Get(); }

ALevelScriptActor* ULevelStreaming::GetLevelScriptActor() const {
  const ULevel* Level = LoadedLevel.Get();
  return Level ? Level->GetLevelScriptActor() : nullptr;
}

void ULevelStreaming::SetLevelAsset(FString PackageName, std::shared_ptr<const FLevelDescription> Description) {
  WorldAssetPackageName = std::move(PackageName);
  LevelDescription = std::move(Description);
}

void ULevelStreaming::LoadLevel() {
  UWorld* World = GetWorld();
  // Skipping the load fires no event. IsLevelLoaded stays false, so the next update tries again
  // while the request stands.
  if (!World || !LevelDescription) return;
  ULevel* Level = NewObject<ULevel>(this, FName("Level"));
  // Set before the actors spawn, so code that runs as they begin play already finds the level
  // loaded. OnLevelLoaded comes only after all of them.
  LoadedLevel = Level;
  Level->SpawnActors(*World, *LevelDescription, LevelTransform);
  OnLevelLoaded.Broadcast();
}

void ULevelStreaming::UnloadLevel() {
  ULevel* Level = LoadedLevel.Get();
  // Reset before the actors go, so code run by their destruction sees the level as unloaded. The
  // local pointer carries the work on; if the level object is already gone, no event fires.
  LoadedLevel.Reset();
  if (!Level) return;
  Level->DestroyActors();
  Level->MarkAsGarbage();
  OnLevelUnloaded.Broadcast();
}

// One call can take several steps. A new level wanted loaded and visible fires OnLevelLoaded, then
// OnLevelShown; a visible level asked to leave fires OnLevelHidden, then OnLevelUnloaded, and the
// call returns false.
bool ULevelStreaming::UpdateStreamingState() {
  // Each step reads the flags afresh: a handler of an earlier step may have changed them.
  if (ShouldBeLoaded() && !IsLevelLoaded()) LoadLevel();
  if (IsLevelLoaded() && ShouldBeVisible() && !bIsVisible) {
    // The flag changes before the event, so a handler that asks IsLevelVisible gets the new state.
    bIsVisible = true;
    LoadedLevel->SetActorsHidden(false);
    OnLevelShown.Broadcast();
  } else if (bIsVisible && !ShouldBeVisible()) {
    bIsVisible = false;
    // The level object may have gone by itself; the flag and the event still follow, so listeners
    // see the hiding.
    if (ULevel* Level = LoadedLevel.Get()) Level->SetActorsHidden(true);
    OnLevelHidden.Broadcast();
  }
  // Waits for the level to be hidden, which puts OnLevelHidden before OnLevelUnloaded. If a hidden
  // handler asks for the level again, it stays loaded.
  if (IsLevelLoaded() && !bIsVisible && !ShouldBeLoaded()) UnloadLevel();
  // An unloaded level without a removal request returns true and stays listed, so it can be loaded
  // again later.
  return !(bIsRequestingUnloadAndRemoval && !IsLevelLoaded());
}

ULevelStreamingDynamic* ULevelStreamingDynamic::LoadLevelInstance(UObject* WorldContextObject, const FString& LevelName,
                                                                  const FVector& Location, const FRotator& Rotation,
                                                                  bool& bOutSuccess,
                                                                  const FString& OptionalLevelNameOverride) {
  // Cleared first, so each early return below reports failure.
  bOutSuccess = false;
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  if (!World) return nullptr;
  const FString PackageName = FPackageName::ObjectPathToPackageName(LevelName);
  // The loaded world serves only as the source of the description and the name; the actors spawn
  // into the context object's world.
  const UWorld* Asset = LoadObject<UWorld>(LevelName);
  std::shared_ptr<const FLevelDescription> Description = Asset ? Asset->GetLevelDescription() : nullptr;
  if (!Description) {
    KELVO_LOG(LogStreaming, Warning, "LoadLevelInstance: %s is not a level asset", LevelName.c_str());
    return nullptr;
  }
  FName InstanceName;
  if (!OptionalLevelNameOverride.empty()) {
    InstanceName = FName(OptionalLevelNameOverride);
    // The name must be free among the world's objects of whatever class, not just its streaming
    // levels.
    if (FUObjectArray::Get().FindObject(World, InstanceName)) {
      KELVO_LOG(LogStreaming, Warning, "LoadLevelInstance: %s already names an object of the world",
                OptionalLevelNameOverride.c_str());
      return nullptr;
    }
  } else {
    // An asset named Studio gives the base name Studio_LevelInstance, made unique so that repeated
    // calls can coexist.
    InstanceName =
        FUObjectArray::Get().MakeUniqueName(StaticClass(), FName(Asset->GetName() + "_LevelInstance"), World);
  }
  auto* Streaming = NewObject<ULevelStreamingDynamic>(World, nullptr, InstanceName);
  if (!Streaming) return nullptr;
  Streaming->SetLevelAsset(PackageName, std::move(Description));
  // Must be in place before the load, because LoadLevel passes it to SpawnActors once; a later
  // change does not move actors already spawned.
  Streaming->LevelTransform = FTransform(Rotation, Location);
  Streaming->SetShouldBeLoaded(true);
  Streaming->SetShouldBeVisible(true);
  World->AddStreamingLevel(Streaming);
  bOutSuccess = true;
  return Streaming;
}

// The streaming half of the world.

void UWorld::AddStreamingLevel(ULevelStreaming* StreamingLevel) {
  if (!::IsValid(StreamingLevel)) return;
  // Keeps one entry per streaming level; a second would update it twice in one pass.
  const bool bKnown =
      std::any_of(StreamingLevels.begin(), StreamingLevels.end(),
                  [&](const TWeakObjectPtr<ULevelStreaming>& L) { return L.HasSameObject(StreamingLevel); });
  if (!bKnown) StreamingLevels.emplace_back(StreamingLevel);
}

std::vector<ULevelStreaming*> UWorld::GetStreamingLevels() const {
  std::vector<ULevelStreaming*> Out;
  Out.reserve(StreamingLevels.size());
  for (const TWeakObjectPtr<ULevelStreaming>& Level : StreamingLevels)
    if (ULevelStreaming* Live = Level.Get()) Out.push_back(Live);
  return Out;
}

void UWorld::UpdateLevelStreaming() {
  // Levels added by a handler during this update wait for the next one.
  for (ULevelStreaming* Level : GetStreamingLevels()) {
    // A handler run by an earlier level in this pass may have marked this one as garbage, so it is
    // checked again.
    if (!::IsValid(Level) || Level->UpdateStreamingState()) continue;
    // Searched by identity, not by position, since handlers may have changed the list during the
    // step.
    std::erase_if(StreamingLevels, [&](const TWeakObjectPtr<ULevelStreaming>& L) { return L.HasSameObject(Level); });
    Level->MarkAsGarbage();
  }
  // Clears out entries whose object died some other way, including those skipped above.
  std::erase_if(StreamingLevels, [](const TWeakObjectPtr<ULevelStreaming>& L) { return !L.IsValid(); });
}
