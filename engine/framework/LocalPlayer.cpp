/*
 * Ties a player on this machine to its controller, game instance and world. SpawnPlayActor makes
 * the controller, through the game mode if the world has one, and SetPlayer then links the two;
 * the getters go through the controller or the owning game instance.
 */
#include "engine/framework/LocalPlayer.h"

#include "engine/framework/GameInstance.h"
#include "engine/framework/GameMode.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(ULocalPlayer, "LocalPlayer", "/Script/Engine")

APlayerController* ULocalPlayer::GetPlayerController() const { return PlayerController.Get(); }
void ULocalPlayer::SetPlayerController(APlayerController* controller) { PlayerController = controller; }

UGameInstance* ULocalPlayer::GetGameInstance() const { return GetTypedOuter<UGameInstance>(); }

UGameViewportClient* ULocalPlayer::GetViewportClient() const {
  const UGameInstance* gameInstance = GetGameInstance();
  return gameInstance ? gameInstance->GetGameViewportClient() : nullptr;
}

UWorld* ULocalPlayer::GetWorld() const {
  // The controller's world comes first; the game instance answers only while there is no
  // controller.
  if (const APlayerController* controller = GetPlayerController()) return controller->GetWorld();
  const UGameInstance* gameInstance = GetGameInstance();
  return gameInstance ? gameInstance->GetWorld() : nullptr;
}

bool ULocalPlayer::SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld) {
  (void)URL;
  OutError.clear();
  if (!InWorld) {
    OutError = "No world to spawn the player controller in";
    return false;
  }
  AGameModeBase* gameMode = InWorld->GetAuthGameMode();
  APlayerController* controller = gameMode ? gameMode->Login(this, OutError) : InWorld->SpawnActor<APlayerController>();
  if (!controller) {
    // A reason already given by Login is kept.
    if (OutError.empty()) OutError = "The player controller could not be spawned";
    return false;
  }
  controller->SetPlayer(this);
  // Comes after SetPlayer, so the game mode meets a controller that already has its player.
  if (gameMode) gameMode->PostLogin(controller);
  return true;
}
