#pragma once
// ULocalPlayer: a player on this machine, with its controller id, its player
// controller and its share of the viewport. The game instance owns it.

#include "engine/core/Math.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"

class APlayerController;
class UGameInstance;
class UGameViewportClient;
class UWorld;

class ULocalPlayer : public UObject {
  KELVO_CLASS(ULocalPlayer, UObject)

 public:
  int32 GetControllerId() const noexcept { return ControllerId; }
  void SetControllerId(int32 controllerId) noexcept { ControllerId = controllerId; }

  APlayerController* GetPlayerController() const;
  void SetPlayerController(APlayerController* controller);

  UGameInstance* GetGameInstance() const;
  UGameViewportClient* GetViewportClient() const;
  UWorld* GetWorld() const override;

  // Spawns the world's player controller for this player (the game mode's
  // class) and hands the player to it. False with OutError set when it fails.
  virtual bool SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld);

  // This player's part of the viewport, as fractions of its size; set by the
  // viewport client's layout.
  FVector2D Origin{0, 0};
  FVector2D Size{1, 1};

 private:
  int32 ControllerId = 0;
  TWeakObjectPtr<APlayerController> PlayerController;
};
