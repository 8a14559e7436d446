#pragma once
// The game's rules (AGameModeBase, present only where the game runs) and its
// shared state (AGameStateBase), both info actors.

#include "engine/core/String.h"
#include "engine/framework/Actor.h"

class AGameModeBase;
class APlayerController;
class ULocalPlayer;

// An actor with no place in space: it carries information.
class AInfo : public AActor {
  KELVO_CLASS(AInfo, AActor)
};

class AGameStateBase : public AInfo {
  KELVO_CLASS(AGameStateBase, AInfo)

 public:
  AGameModeBase* GetAuthorityGameMode() const;
  void SetAuthorityGameMode(AGameModeBase* gameMode);

 private:
  TWeakObjectPtr<AGameModeBase> AuthorityGameMode;
};

class AGameModeBase : public AInfo {
  KELVO_CLASS(AGameModeBase, AInfo)

 public:
  AGameModeBase();

  // Called once the game mode is in its world and the world knows its game
  // instance, before anything else of the game starts. A non-empty
  // ErrorMessage stops the game from starting.
  virtual void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage);
  // Spawns the game state of GameStateClass, tells the world about it and calls InitGameState.
  AGameStateBase* SpawnGameState();
  virtual void InitGameState();
  AGameStateBase* GetGameState() const;

  // Spawns the player controller of a joining local player; null with
  // ErrorMessage set when it cannot.
  virtual APlayerController* Login(ULocalPlayer* NewPlayer, FString& ErrorMessage);
  // After the player is attached: spawns a pawn of DefaultPawnClass, when set,
  // for the controller to possess.
  virtual void PostLogin(APlayerController* NewPlayer);

  UClass* PlayerControllerClass = nullptr;
  UClass* GameStateClass = nullptr;
  // Null: players get no pawn.
  UClass* DefaultPawnClass = nullptr;

 private:
  TWeakObjectPtr<AGameStateBase> GameState;
};
