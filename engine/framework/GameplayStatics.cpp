/*
 * Finds framework objects by asking the context object for its world and then asking that world.
 * The lookups share one helper for the first step, so a null or invalid context, or one without a
 * world, gives null.
 */
#include "engine/framework/GameplayStatics.h"

#include "engine/framework/GameMode.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"

namespace {

UWorld* WorldOf(const UObject* WorldContextObject) {
  return IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
}

}  // namespace

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex) {
  const UWorld* world = WorldOf(WorldContextObject);
  // Negative indices stop here, so the casts below only see values from zero up.
  if (!world || PlayerIndex < 0) return nullptr;
  const std::vector<APlayerController*> controllers = world->GetPlayerControllers();
  // With two controllers, index 1 gives the second and index 2 gives null.
  return static_cast<std::size_t>(PlayerIndex) < controllers.size() ? controllers[static_cast<std::size_t>(PlayerIndex)]
                                                                    : nullptr;
}

APawn* UGameplayStatics::GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex) {
  // The context and index rules are those of GetPlayerController; its null becomes a null pawn.
  const APlayerController* controller = GetPlayerController(WorldContextObject, PlayerIndex);
  return controller ? controller->GetPawn() : nullptr;
}

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject) {
  const UWorld* world = WorldOf(WorldContextObject);
  return world ? world->GetGameInstance() : nullptr;
}

AGameModeBase* UGameplayStatics::GetGameMode(const UObject* WorldContextObject) {
  const UWorld* world = WorldOf(WorldContextObject);
  return world ? world->GetAuthGameMode() : nullptr;
}

AGameStateBase* UGameplayStatics::GetGameState(const UObject* WorldContextObject) {
  const UWorld* world = WorldOf(WorldContextObject);
  return world ? world->GetGameState() : nullptr;
}
