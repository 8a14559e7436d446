#pragma once
// Lookups of the game's framework objects from any object in the world.

#include "engine/core/Types.h"

class AGameModeBase;
class AGameStateBase;
class APawn;
class APlayerController;
class UGameInstance;
class UObject;
class UWorld;

class UGameplayStatics {
 public:
  // The player controller at `PlayerIndex` among the world's player
  // controllers, in spawn order; null when there is none.
  static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex);
  static APawn* GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex);
  static UGameInstance* GetGameInstance(const UObject* WorldContextObject);
  static AGameModeBase* GetGameMode(const UObject* WorldContextObject);
  static AGameStateBase* GetGameState(const UObject* WorldContextObject);
};
