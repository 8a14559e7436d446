/*
 * Supplies the default rules for starting a game and admitting players. The game mode spawns the
 * shared state and links it both ways, then hands out a controller in Login and a pawn in
 * PostLogin. The classes it spawns are plain fields, so a derived mode can change them without
 * overriding these methods.
 */
#include "engine/framework/GameMode.h"

#include "engine/framework/Pawn.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(AInfo, "Info", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(AGameStateBase, "GameStateBase", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(AGameModeBase, "GameModeBase", "/Script/Engine")

AGameModeBase* AGameStateBase::GetAuthorityGameMode() const { return AuthorityGameMode.Get(); }
void AGameStateBase::SetAuthorityGameMode(AGameModeBase* gameMode) { AuthorityGameMode = gameMode; }

AGameModeBase::AGameModeBase()
    : PlayerControllerClass(APlayerController::StaticClass()), GameStateClass(AGameStateBase::StaticClass()) {}

// The base leaves ErrorMessage untouched, which the engine loop takes as consent to start.
void AGameModeBase::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) {
  (void)MapName;
  (void)Options;
  (void)ErrorMessage;
}

AGameStateBase* AGameModeBase::SpawnGameState() {
  // A repeated call returns the living state and does not run InitGameState again.
  if (AGameStateBase* existing = GetGameState()) return existing;
  UWorld* world = GetWorld();
  if (!world) return nullptr;
  AGameStateBase* state = world->SpawnActor<AGameStateBase>(GameStateClass);
  if (!state) return nullptr;
  // The links are in place before InitGameState, so an override can reach the state from here or
  // from the world.
  GameState = state;
  state->SetAuthorityGameMode(this);
  world->SetGameState(state);
  InitGameState();
  return state;
}

void AGameModeBase::InitGameState() {}

AGameStateBase* AGameModeBase::GetGameState() const { return GameState.Get(); }

APlayerController* AGameModeBase::Login(ULocalPlayer* NewPlayer, FString& ErrorMessage) {
  (void)NewPlayer;
  UWorld* world = GetWorld();
  APlayerController* controller = world ? world->SpawnActor<APlayerController>(PlayerControllerClass) : nullptr;
  if (!controller) ErrorMessage = "The player controller class cannot be spawned";
  return controller;
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer) {
  UWorld* world = GetWorld();
  // A controller that already has a pawn keeps it.
  if (!NewPlayer || !world || !DefaultPawnClass || NewPlayer->GetPawn()) return;
  if (APawn* pawn = world->SpawnActor<APawn>(DefaultPawnClass)) NewPlayer->Possess(pawn);
}
