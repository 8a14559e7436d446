// The mouse in the views moves the pawn's camera on its orbit, and a click
// picks the material of the face under it.

#include <algorithm>
#include <cmath>
#include <utility>

#include "content/ui/ContentScreens.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/World.h"
#include "session/presets/CameraCurve.h"

namespace {

constexpr float DegreesPerPixel = 0.3f;
constexpr float ZoomPerNotch = 0.9f;
constexpr float PixelsPerNotch = 40.0f;
// A press that moves less than this is a click, not a drag.
constexpr double ClickSlopPixels = 3.0;

float& Curve(std::vector<float>& Values, ECameraCurve Which) { return Values[static_cast<size_t>(Which)]; }

}  // namespace

void ABP_KelvoPawn::OrbitBy(float DeltaYaw, float DeltaPitch) {
  Curve(CameraValues, ECameraCurve::CC_Yaw) = static_cast<float>(
      FRotator::NormalizeAxis(Curve(CameraValues, ECameraCurve::CC_Yaw) + static_cast<double>(DeltaYaw)));
  // Never over the top: the view would turn upside down.
  float& Pitch = Curve(CameraValues, ECameraCurve::CC_Pitch);
  Pitch = std::clamp(Pitch + DeltaPitch, -89.0f, 89.0f);
  PlaceCamera();
}

void ABP_KelvoPawn::PanBy(float Right, float Up) {
  const FRotator View(Curve(CameraValues, ECameraCurve::CC_Pitch), Curve(CameraValues, ECameraCurve::CC_Yaw), 0.0);
  const FTransform Turn(View);
  const double Distance = Curve(CameraValues, ECameraCurve::CC_Distance);
  const FVector Move = Turn.GetUnitAxis(EAxis::Y) * (Right * Distance) + Turn.GetUnitAxis(EAxis::Z) * (Up * Distance);
  Curve(CameraValues, ECameraCurve::CC_TargetX) += static_cast<float>(Move.X);
  Curve(CameraValues, ECameraCurve::CC_TargetY) += static_cast<float>(Move.Y);
  Curve(CameraValues, ECameraCurve::CC_TargetZ) += static_cast<float>(Move.Z);
  PlaceCamera();
}

void ABP_KelvoPawn::ZoomBy(float Notches) {
  float& Distance = Curve(CameraValues, ECameraCurve::CC_Distance);
  Distance = std::clamp(Distance * std::pow(ZoomPerNotch, Notches), 1.0f, 1.0e6f);
  PlaceCamera();
}

namespace kelvo::content {

namespace {

// The player whose view holds the point (window pixels); the first one when none does.
int32 PlayerAt(UWorld& World, const FVector2D& Point) {
  const UGameInstance* Instance = World.GetGameInstance();
  const UGameViewportClient* Client = Instance ? Instance->GetGameViewportClient() : nullptr;
  if (!Client) return 0;
  const FVector2D Size = Client->GetViewportSize();
  const std::vector<ULocalPlayer*> Players = Client->GetLocalPlayers();
  for (size_t Index = 0; Index < Players.size(); ++Index) {
    const ULocalPlayer* P = Players[Index];
    if (!P) continue;
    const double X = P->Origin.X * Size.X, Y = P->Origin.Y * Size.Y;
    if (Point.X >= X && Point.X < X + P->Size.X * Size.X && Point.Y >= Y && Point.Y < Y + P->Size.Y * Size.Y)
      return static_cast<int32>(Index);
  }
  return 0;
}

}  // namespace

void FViewportMouseInput::Handle(UWorld& World, const kelvo::window::FViewportMouseEvent& Event) {
  using kelvo::window::EViewportMouseAction;
  using kelvo::window::EViewportMouseButton;
  // A press chooses the view (of four) that the drag and the pick work in.
  if (Event.Action == EViewportMouseAction::Down || Event.Action == EViewportMouseAction::Wheel)
    ViewIndex = PlayerAt(World, Event.Position);
  auto* Controller = Cast<AKelvoPC>(UGameplayStatics::GetPlayerController(&World, ViewIndex));
  auto* Pawn = Controller ? Cast<ABP_KelvoPawn>(Controller->GetPawn()) : nullptr;
  // While a job renders the window stays on screen, but its camera is the job's.
  if (!Controller || !Pawn || Pawn->bCinematic || Controller->IsInCinematicMode()) return;
  // A fixed view does not move; a click in it still picks.
  if (Pawn->IsShowingFixedView() && Event.Action == EViewportMouseAction::Wheel) return;
  switch (Event.Action) {
    case EViewportMouseAction::Down:
      bDragged = false;
      PressedAt = Event.Position;
      if (Event.Button == EViewportMouseButton::Left) bLeftPressedInView = true;
      return;
    case EViewportMouseAction::Wheel:
      Pawn->ZoomBy(Event.Wheel);
      return;
    case EViewportMouseAction::Move: {
      if (!Event.bLeftDown && !Event.bMiddleDown && !Event.bRightDown) return;
      if (std::abs(Event.Position.X - PressedAt.X) + std::abs(Event.Position.Y - PressedAt.Y) > ClickSlopPixels)
        bDragged = true;
      if (Pawn->IsShowingFixedView()) return;
      const float Dx = static_cast<float>(Event.Delta.X), Dy = static_cast<float>(Event.Delta.Y);
      if (Event.bMiddleDown || (Event.bLeftDown && Event.bShift)) {
        // The target follows the mouse across the view.
        Pawn->PanBy(-Dx / 1000.0f, Dy / 1000.0f);
      } else if (Event.bLeftDown) {
        Pawn->OrbitBy(Dx * DegreesPerPixel, -Dy * DegreesPerPixel);
      } else if (Event.bRightDown) {
        Pawn->ZoomBy(-Dy / PixelsPerNotch);
      }
      return;
    }
    case EViewportMouseAction::Up: {
      if (Event.Button != EViewportMouseButton::Left) return;
      // A pick is a click in the views: a release whose press went to a
      // widget (the sign-in button, a closing dialog) picks nothing.
      if (!std::exchange(bLeftPressedInView, false) || bDragged) return;
      // The screens are the first player's.
      const auto* First = Cast<AKelvoPC>(UGameplayStatics::GetPlayerController(&World, 0));
      auto* Hud = First ? Cast<UWBP_KelvoHUD>(First->GetHudWidget()) : nullptr;
      if (Hud && Hud->IsVisible()) Hud->SelectMaterial(Controller->GetMaterialUnderScreenPosition(Event.Position));
      return;
    }
  }
}

}  // namespace kelvo::content
