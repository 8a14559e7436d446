/*
 * Connects a local player to the game: it runs console commands, switches cinematic mode and turns
 * screen positions into world traces. For a trace, GetPlayerViewInfo supplies the view,
 * DeprojectScreenPositionToWorld makes a ray from it and the player's part of the viewport, and
 * GetHitResultAtScreenPosition follows that ray through the world. Cinematic mode works through
 * the same ignore counters that SetIgnoreMoveInput and SetIgnoreLookInput change.
 */
#include "engine/framework/PlayerController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/World.h"

#include <cmath>

KELVO_IMPLEMENT_CLASS(APlayerController, "PlayerController", "/Script/Engine")

void APlayerController::SetPlayer(ULocalPlayer* InPlayer) {
  if (!IsValid(InPlayer)) return;
  Player = InPlayer;
  // Both directions of the link are in place before ReceivedPlayer runs.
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
  // Stays false outside cinematic mode, whatever bHidePlayer says.
  bHidePawnInCinematicMode = bCinematicMode && bHidePlayer;
  if (APawn* pawn = GetPawn()) {
    // Entering without bHidePlayer leaves the pawn's visibility alone; leaving the mode shows the
    // pawn in either case.
    if (bCinematicMode && bHidePawnInCinematicMode)
      pawn->SetActorHiddenInGame(true);
    else if (!bCinematicMode)
      pawn->SetActorHiddenInGame(false);
  }
  SetCinematicMode(bCinematicMode, bAffectsMovement, bAffectsTurning);
  ClientSetCinematicMode(bCinematicMode, bAffectsMovement, bAffectsTurning, bAffectsHUD);
}

void APlayerController::SetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning) {
  // The flag remembers whether cinematic mode holds its own count, so entering twice adds one, and
  // leaving once takes it back. Leave with the same bAffectsMovement as on entry, or the count
  // stays; turning works the same way below.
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
  // A counter, so that independent callers can overlap: true, true, false leaves 1. The floor of 0
  // keeps a surplus false from cancelling a later true.
  IgnoreMoveInput = std::max(IgnoreMoveInput + (bNewMoveInput ? 1 : -1), 0);
}

void APlayerController::SetIgnoreLookInput(bool bNewLookInput) {
  IgnoreLookInput = std::max(IgnoreLookInput + (bNewLookInput ? 1 : -1), 0);
}

bool APlayerController::GetPlayerViewInfo(FMinimalViewInfo& OutView) const {
  APawn* ViewTarget = GetPawn();
  // Without a pawn there is no view, and OutView is left untouched.
  if (!ViewTarget) return false;
  if (UCameraComponent* Camera = ViewTarget->FindComponentByClass<UCameraComponent>()) {
    Camera->GetCameraView(0.0f, OutView);
    return true;
  }
  // A pawn without a camera looks from its own location and rotation; the reset gives the other
  // fields their defaults instead of the caller's old values.
  OutView = FMinimalViewInfo();
  OutView.Location = ViewTarget->GetActorLocation();
  OutView.Rotation = ViewTarget->GetActorRotation();
  return true;
}

bool APlayerController::DeprojectScreenPositionToWorld(double ScreenX, double ScreenY, FVector& WorldLocation,
                                                       FVector& WorldDirection) const {
  FMinimalViewInfo View;
  if (!GetPlayerViewInfo(View)) return false;
  // The player's part of the viewport, in pixels.
  FVector2D ViewportSize{1280, 720};
  // The size set above remains when there is no engine or viewport.
  if (const UGameEngine* Engine = GEngine(); Engine && Engine->GameViewport)
    ViewportSize = Engine->GameViewport->GetViewportSize();
  FVector2D Origin{0, 0}, Size{1, 1};
  if (const ULocalPlayer* LocalPlayer = GetLocalPlayer()) {
    Origin = LocalPlayer->Origin;
    Size = LocalPlayer->Size;
  }
  const double Left = Origin.X * ViewportSize.X, Top = Origin.Y * ViewportSize.Y;
  const double Width = Size.X * ViewportSize.X, Height = Size.Y * ViewportSize.Y;
  // Also guards the divisions by Width and Height below, and that by Aspect.
  if (Width <= 0.0 || Height <= 0.0) return false;
  // Maps the player's part to -1 … 1 on both axes, with Y flipped because pixels count downwards.
  // In a full 1280 x 720 view, pixel (960, 180) gives 0.5 and 0.5.
  const double NdcX = 2.0 * (ScreenX - Left) / Width - 1.0;
  const double NdcY = 1.0 - 2.0 * (ScreenY - Top) / Height;
  const double Aspect = Width / Height;
  const FTransform ViewTransform(View.Rotation, View.Location);
  const FVector Forward = ViewTransform.GetUnitAxis(EAxis::X);
  const FVector Right = ViewTransform.GetUnitAxis(EAxis::Y);
  const FVector Up = ViewTransform.GetUnitAxis(EAxis::Z);
  if (View.ProjectionMode == ECameraProjectionMode::Orthographic) {
    // Orthographic rays are parallel, so the pixel shifts the start point and the direction stays
    // Forward. OrthoWidth covers the width; dividing by Aspect gives the height.
    const double HalfWidth = View.OrthoWidth * 0.5;
    WorldLocation = View.Location + Right * (NdcX * HalfWidth) + Up * (NdcY * HalfWidth / Aspect);
    WorldDirection = Forward;
    return true;
  }
  // FOV is the full horizontal angle in degrees. At 90, TanHalf is 1, so the pixel above adds 0.5
  // of Right and, at 16:9, 0.28125 of Up to Forward.
  const double TanHalf = std::tan(View.FOV * 0.5 * 3.14159265358979323846 / 180.0);
  WorldLocation = View.Location;
  WorldDirection = (Forward + Right * (NdcX * TanHalf) + Up * (NdcY * TanHalf / Aspect)).GetSafeNormal();
  return true;
}

bool APlayerController::GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
                                                     const FCollisionQueryParams& CollisionQueryParams,
                                                     FHitResult& HitResult) const {
  FVector Location, Direction;
  const UWorld* World = GetWorld();
  if (!World || !DeprojectScreenPositionToWorld(ScreenPosition.X, ScreenPosition.Y, Location, Direction)) {
    // Cleared so that the caller does not read a hit left from an earlier trace.
    HitResult = FHitResult();
    return false;
  }
  // Direction has unit length in both projections, so the trace reaches HitResultTraceDistance
  // from its start.
  return World->LineTraceSingleByChannel(HitResult, Location, Location + Direction * HitResultTraceDistance,
                                         TraceChannel, CollisionQueryParams);
}
