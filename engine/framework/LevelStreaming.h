#pragma once
// Streaming levels: a level asset brought into a running world and taken out
// again. The world's tick moves each streaming level toward what it is asked
// for (loaded, visible, removed) and fires its events then, never from the
// call that asked; so a level made now is loaded and shown on a later frame.

#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/Object.h"

class ALevelScriptActor;
class ULevel;
class UWorld;
struct FLevelDescription;

using FLevelStreamingLoadedStatus = TDynamicMulticastDelegate<>;
using FLevelStreamingVisibilityStatus = TDynamicMulticastDelegate<>;

class ULevelStreaming : public UObject {
  KELVO_CLASS(ULevelStreaming, UObject)

 public:
  // Broadcast from the world's tick as the level's state changes.
  FLevelStreamingLoadedStatus OnLevelLoaded;
  FLevelStreamingLoadedStatus OnLevelUnloaded;
  FLevelStreamingVisibilityStatus OnLevelShown;
  FLevelStreamingVisibilityStatus OnLevelHidden;

  // What the level should become; the world's next tick acts on it. A level
  // that is not loaded is not visible either; a hidden level's actors stay
  // in the world, hidden; an unloaded level's actors are destroyed.
  void SetShouldBeLoaded(bool bInShouldBeLoaded) { bShouldBeLoaded = bInShouldBeLoaded; }
  void SetShouldBeVisible(bool bInShouldBeVisible) { bShouldBeVisible = bInShouldBeVisible; }
  // Unloads the level and then takes it out of the world for good.
  void SetIsRequestingUnloadAndRemoval(bool bInRequest) { bIsRequestingUnloadAndRemoval = bInRequest; }
  bool ShouldBeLoaded() const noexcept { return bShouldBeLoaded && !bIsRequestingUnloadAndRemoval; }
  bool ShouldBeVisible() const noexcept { return bShouldBeVisible && ShouldBeLoaded(); }
  bool GetIsRequestingUnloadAndRemoval() const noexcept { return bIsRequestingUnloadAndRemoval; }

  bool IsLevelLoaded() const;
  bool IsLevelVisible() const noexcept { return bIsVisible; }
  ULevel* GetLoadedLevel() const;
  // Null until the level has loaded.
  ALevelScriptActor* GetLevelScriptActor() const;
  // The package of the level asset, "/Game/Maps/Studio".
  const FString& GetWorldAssetPackageName() const noexcept { return WorldAssetPackageName; }

  // Where the level's actors stand: each actor's own transform is followed by this one.
  FTransform LevelTransform;

  // One step of the world's streaming update. False once the level has been
  // unloaded and asked to leave the world.
  bool UpdateStreamingState();

 protected:
  void SetLevelAsset(FString PackageName, std::shared_ptr<const FLevelDescription> Description);

 private:
  void LoadLevel();
  void UnloadLevel();

  FString WorldAssetPackageName;
  std::shared_ptr<const FLevelDescription> LevelDescription;
  TWeakObjectPtr<ULevel> LoadedLevel;
  bool bShouldBeLoaded = false;
  bool bShouldBeVisible = false;
  bool bIsRequestingUnloadAndRemoval = false;
  bool bIsVisible = false;
};

class ULevelStreamingDynamic : public ULevelStreaming {
  KELVO_CLASS(ULevelStreamingDynamic, ULevelStreaming)

 public:
  // Makes a new instance of the level asset (package name or object path) in
  // the context object's world, placed at Location and Rotation, to be loaded
  // and shown. Null, with bOutSuccess false, without a world, when the asset
  // is missing or is not a level, or when the override names a streaming
  // level the world already has. The instance is named by the override, or
  // uniquely after the asset.
  static ULevelStreamingDynamic* LoadLevelInstance(UObject* WorldContextObject, const FString& LevelName,
                                                   const FVector& Location, const FRotator& Rotation, bool& bOutSuccess,
                                                   const FString& OptionalLevelNameOverride = "");
};
