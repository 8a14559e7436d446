#include "engine/framework/PlayerController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/Engine.h"

KELVO_IMPLEMENT_CLASS(APlayerController, "PlayerController", "/Script/Engine")

void APlayerController::SetPlayer(ULocalPlayer* InPlayer) {
  if (!IsValid(InPlayer)) return;
  Player = InPlayer;
  InPlayer->SetPlayerController(this);
  ReceivedPlayer();
}

FString APlayerController::ConsoleCommand(const FString& Command, bool bWriteToLog) {
  if (bWriteToLog) KELVO_LOG(LogPlayerController, Log, "Cmd: %s", Command.c_str());
  UGameEngine* engine = GEngine();
  if (!engine) return FString();
  FString output;
  engine->Exec(GetWorld(), Command, &output);
  return output;
}

void APlayerController::SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD,
                                         bool bAffectsMovement, bool bAffectsTurning) {
  bCinematicMode = bInCinematicMode;
  bHidePawnInCinematicMode = bCinematicMode && bHidePlayer;
  if (APawn* pawn = GetPawn()) {
    if (bCinematicMode && bHidePawnInCinematicMode)
      pawn->SetActorHiddenInGame(true);
    else if (!bCinematicMode)
      pawn->SetActorHiddenInGame(false);
  }
  SetCinematicMode(bCinematicMode, bAffectsMovement, bAffectsTurning);
  ClientSetCinematicMode(bCinematicMode, bAffectsMovement, bAffectsTurning, bAffectsHUD);
}

void APlayerController::SetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning) {
  if (bAffectsMovement && bInCinematicMode != bCinemaDisableInputMove) {
    SetIgnoreMoveInput(bInCinematicMode);
    bCinemaDisableInputMove = bInCinematicMode;
  }
  if (bAffectsTurning && bInCinematicMode != bCinemaDisableInputLook) {
    SetIgnoreLookInput(bInCinematicMode);
    bCinemaDisableInputLook = bInCinematicMode;
  }
}

void APlayerController::ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning,
                                               bool bAffectsHUD) {
  (void)bAffectsMovement;
  (void)bAffectsTurning;
  if (bAffectsHUD) bShowHUD = !bInCinematicMode;
}

void APlayerController::SetIgnoreMoveInput(bool bNewMoveInput) {
  IgnoreMoveInput = std::max(IgnoreMoveInput + (bNewMoveInput ? 1 : -1), 0);
}

void APlayerController::SetIgnoreLookInput(bool bNewLookInput) {
  IgnoreLookInput = std::max(IgnoreLookInput + (bNewLookInput ? 1 : -1), 0);
}
