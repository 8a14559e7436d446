/*
 * Stores the hub's world in CachedGameWorld when the game mode initialises, after the base class
 * has done its part. Without a world, game instance or hub, the cached value stays as it was.
 */
#include "session/KelvoGameModeBase.h"

#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"

KELVO_IMPLEMENT_CLASS(AKelvoGameModeBase, "KelvoGameModeBase", "/Script/KELVO")

void AKelvoGameModeBase::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) {
  Super::InitGame(MapName, Options, ErrorMessage);
  UWorld* World = GetWorld();
  if (!World) return;
  UGameInstance* GameInstance = World->GetGameInstance();
  UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  if (!Hub) return;
  CachedGameWorld = Hub->GetWorld();
}
