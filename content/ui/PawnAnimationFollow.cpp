/*
 * On each tick, hands the camera values of the animation being recorded to the owning pawn, and
 * leaves the pawn alone when nothing is recorded.
 */
#include "content/ui/PawnAnimationFollow.h"

#include "content/ui/ContentScreens.h"
#include "engine/framework/Engine.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/presets/CameraCurve.h"
#include "session/presets/KelvoAnimation.h"

KELVO_IMPLEMENT_CLASS(UPawnAnimationFollowComponent, "PawnAnimationFollowComponent", "/Game/Blueprints/BP_KelvoPawn")

UPawnAnimationFollowComponent::UPawnAnimationFollowComponent() { PrimaryComponentTick.bCanEverTick = true; }

void UPawnAnimationFollowComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                  FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  auto* Pawn = Cast<ABP_KelvoPawn>(GetOwner());
  // An owner of another class fails the cast and is ignored as well.
  if (!Pawn || Pawn->bCinematic) return;
  const UGameEngine* Engine = GEngine();
  // Each link may be missing, so a null is carried down to the one test of Animation.
  const auto* Client = Engine ? Cast<UKelvoViewportClient>(Engine->GetGameViewportForWorld(GetWorld())) : nullptr;
  const UKelvoAnimation* Animation = Client ? Client->GetRecordingAnimation() : nullptr;
  if (!Animation) return;
  // Empty while the animation has no keys: the camera stays where it is.
  const std::vector<float> Values = Animation->GetValues();
  // Values are indexed by camera curve, so a list shorter than NumCameraCurves is dropped whole
  // rather than applied in part.
  if (Values.size() < static_cast<std::size_t>(NumCameraCurves)) return;
  Pawn->OnSetCameraPresetValues(Values, Animation->IsSmartOrigin(), true, Animation->IsAutoFocus());
}
