/*
 * Frames a newly opened model in two steps. The hub's subject change only stores the subject in
 * Pending, and a later tick turns the pawn's current camera values into framed ones and hands them
 * back to the pawn. Pending therefore carries work from the delegate to the tick, while
 * FramedModel holds the file framed last, so that the same file is not framed twice in a row.
 */
#include "content/camera/OpenFraming.h"

#include "content/camera/RenderFraming.h"
#include "content/ui/ContentScreens.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/CameraCurve.h"

KELVO_IMPLEMENT_CLASS(UPawnOpenFramingComponent, "PawnOpenFramingComponent", "/Game/Blueprints/BP_KelvoPawn")

namespace kelvo::content {

std::optional<std::vector<float>> FramedCameraValues(const UKelvoSubsystem& Hub, ASubjectActor& Subject,
                                                     const std::vector<float>& Values, float HorizontalFieldOfView,
                                                     float AspectRatio) {
  // The size check covers the indexing below. The comparisons are written negated so that NaN is
  // refused along with zero and negative values.
  if (Values.size() < static_cast<size_t>(NumCameraCurves) || !(AspectRatio > 0.0f) || !(HorizontalFieldOfView > 0.0f))
    return std::nullopt;
  auto At = [](ECameraCurve Curve) { return static_cast<size_t>(Curve); };
  // Roll is fixed at 0, so only the pitch and yaw of the given values decide the direction the fit
  // looks along.
  const FRotator View(Values[At(ECameraCurve::CC_Pitch)], Values[At(ECameraCurve::CC_Yaw)], 0.0);
  const FVector Direction = FTransform(View).GetUnitAxis(EAxis::X);
  FVector Camera, Target;
  if (!Hub.GetCameraPositionToFitActor({&Subject}, false, Direction, HorizontalFieldOfView, AspectRatio, Camera, Target,
                                       {}, RenderFramingPadding))
    return std::nullopt;
  // Starts from a full copy: yaw, pitch and every value not overwritten below pass through, which
  // is what keeps the viewing direction.
  std::vector<float> Framed = Values;
  Framed[At(ECameraCurve::CC_TargetX)] = static_cast<float>(Target.X);
  Framed[At(ECameraCurve::CC_TargetY)] = static_cast<float>(Target.Y);
  Framed[At(ECameraCurve::CC_TargetZ)] = static_cast<float>(Target.Z);
  // The fit gives two points but the values store a length: a camera at (-300, 0, 100) with its
  // target at (0, 0, 100) becomes a distance of 300.
  Framed[At(ECameraCurve::CC_Distance)] = static_cast<float>((Target - Camera).Size());
  return Framed;
}

}  // namespace kelvo::content

namespace {

// Width over height of the player's view in the window; 16:9 before the first layout.
float ViewAspect(const ULocalPlayer& Player, const UGameInstance& Instance) {
  const UGameViewportClient* Client = Instance.GetGameViewportClient();
  const FVector2D Window = Client ? Client->GetViewportSize() : FVector2D(0, 0);
  // Player.Size is a fraction of the window. Half the width of a 1920 by 1080 window gives 960 /
  // 1080, about 0.89.
  const double Width = Player.Size.X * Window.X, Height = Player.Size.Y * Window.Y;
  return Width > 0 && Height > 0 ? static_cast<float>(Width / Height) : 16.0f / 9.0f;
}

}  // namespace

UPawnOpenFramingComponent::UPawnOpenFramingComponent() { PrimaryComponentTick.bCanEverTick = true; }

void UPawnOpenFramingComponent::BeginPlay() {
  Super::BeginPlay();
  UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  if (!Hub) return;
  BoundHub = Hub;
  // Dropping an earlier binding first keeps a single one if play begins again on the same
  // component.
  Hub->OnCurrentSubjectChanged.RemoveAll(this);
  Hub->OnCurrentSubjectChanged.AddWeakLambda(this, [this](ASubjectActor* Subject) { OnSubjectChanged(Subject); });
}

void UPawnOpenFramingComponent::EndPlay(EEndPlayReason Reason) {
  // Unbinds from the hub that was bound, held weakly because it may already be gone.
  if (UKelvoSubsystem* Hub = BoundHub.Get()) Hub->OnCurrentSubjectChanged.RemoveAll(this);
  Super::EndPlay(Reason);
}

void UPawnOpenFramingComponent::OnSubjectChanged(ASubjectActor* Subject) {
  // A reload of the same file keeps the user's view of it.
  if (!::IsValid(Subject) || Subject->GetModelFileName().empty() ||
      kelvo::str::EqualsIgnoreCase(Subject->GetModelFileName(), FramedModel))
    return;
  // A later change overwrites an earlier one that no tick has taken up, so only the latest
  // accepted subject is framed.
  Pending = Subject;
}

void UPawnOpenFramingComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                              FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  ASubjectActor* Subject = Pending.Get();
  if (!Subject) return;
  auto* Pawn = Cast<ABP_KelvoPawn>(GetOwner());
  const auto* Controller = Pawn ? Pawn->GetController<APlayerController>() : nullptr;
  const ULocalPlayer* Player = Controller ? Controller->GetLocalPlayer() : nullptr;
  const UWorld* World = GetWorld();
  const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
  const UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  // Only the free view of the one person at the window is framed.
  if (!Player || !Instance || !Hub || Player != Instance->GetFirstGamePlayer()) return;
  // Cleared before the remaining exits, so a cinematic pawn, a missing camera or a failed fit
  // drops the request. The return above leaves it pending instead, and the next tick tries again
  // once the player and hub are there.
  Pending = nullptr;
  // A render places its own camera; the model it opened is not the user's.
  if (Controller->bCinematicMode || Pawn->bCinematic) return;
  auto* Camera = Pawn->FindComponentByClass<UCineCameraComponent>();
  if (!Camera) return;
  const std::optional<std::vector<float>> Framed = kelvo::content::FramedCameraValues(
      *Hub, *Subject, Pawn->CameraValues, Camera->GetHorizontalFieldOfView(), ViewAspect(*Player, *Instance));
  if (!Framed) return;
  // Recorded only after a successful fit, so a file that could not be fitted is tried again when
  // it is next announced.
  FramedModel = Subject->GetModelFileName();
  Pawn->OnSetCameraPresetValues(*Framed, false, true, Pawn->bAutoFocusing);
}
