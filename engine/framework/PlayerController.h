#pragma once
// APlayerController: the controller of a local player. It runs console
// commands for its player and keeps the input mode, mouse cursor and
// cinematic state that the game sets on it.

#include <optional>

#include "engine/core/String.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/CollisionQueryParams.h"
#include "engine/framework/Controller.h"
#include "engine/framework/InputMode.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/Pawn.h"

class APlayerController : public AController {
  KELVO_CLASS(APlayerController, AController)

 public:
  // The local player this controller belongs to, or null.
  ULocalPlayer* GetLocalPlayer() const { return Player.Get(); }
  // Hands the player to this controller, then calls ReceivedPlayer.
  virtual void SetPlayer(ULocalPlayer* InPlayer);
  // Runs once the local player is attached (for the first player, before play begins).
  virtual void ReceivedPlayer() {}
  bool IsLocalPlayerController() const { return Player.IsValid(); }

  // Runs a console command through the engine and returns what it printed.
  FString ConsoleCommand(const FString& Command, bool bWriteToLog = true);

  // What this controller's player sees: the view target's (the pawn's) active
  // camera component, else the pawn's own place; false without a pawn.
  bool GetPlayerViewInfo(FMinimalViewInfo& OutView) const;
  // The world ray through a pixel of the game viewport (pixels from its top left).
  bool DeprojectScreenPositionToWorld(double ScreenX, double ScreenY, FVector& WorldLocation,
                                      FVector& WorldDirection) const;
  // Traces HitResultTraceDistance along the ray through the pixel.
  bool GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
                                    const FCollisionQueryParams& CollisionQueryParams, FHitResult& HitResult) const;
  double HitResultTraceDistance = 100000.0;

  void SetInputMode(const FInputModeData& InData) { InputMode = InData; }
  // Null until a mode was set: the engine's default.
  const std::optional<FInputModeData>& GetInputMode() const noexcept { return InputMode; }
  bool bShowMouseCursor = false;

  // The five-flag form: records the cinematic state, hides the pawn when asked
  // to, shows it again when the mode ends, and passes movement and turning on
  // to the three-flag form; ClientSetCinematicMode handles the HUD flag.
  virtual void SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement,
                                bool bAffectsTurning);
  virtual void SetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning);
  virtual void ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning,
                                      bool bAffectsHUD);
  bool IsInCinematicMode() const noexcept { return bCinematicMode; }
  bool bCinematicMode = false;
  bool bHidePawnInCinematicMode = false;
  // Whether the HUD is to be shown; cleared by a cinematic mode that affects it.
  bool bShowHUD = true;

  // Ignoring input nests: each true needs a false to undo it.
  void SetIgnoreMoveInput(bool bNewMoveInput);
  void SetIgnoreLookInput(bool bNewLookInput);
  // Movement and turning are taken again, however often they were ignored.
  void ResetIgnoreInputFlags() { IgnoreMoveInput = IgnoreLookInput = 0; }
  bool IsMoveInputIgnored() const noexcept { return IgnoreMoveInput > 0; }
  bool IsLookInputIgnored() const noexcept { return IgnoreLookInput > 0; }

 private:
  TWeakObjectPtr<ULocalPlayer> Player;
  std::optional<FInputModeData> InputMode;
  int32 IgnoreMoveInput = 0;
  int32 IgnoreLookInput = 0;
  bool bCinemaDisableInputMove = false;
  bool bCinemaDisableInputLook = false;
};
