/*
 * Adjusts the cine camera to the running render just before its view is built. GetCameraView reads
 * the executor's flags through CurrentRenderFraming and, if either is set, lets FrameSubject move
 * the camera, set its focus or both. The camera's memo carries the last fit, failed ones included,
 * from one view to the next.
 */
#include "content/camera/RenderFraming.h"

#include <vector>

#include "engine/framework/Engine.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "model/SubjectActor.h"
#include "render/pipeline/KelvoRenderPipelineExecutor.h"
#include "session/KelvoSubsystem.h"

KELVO_IMPLEMENT_CLASS(UBP_KelvoCineCamera, "BP_KelvoCineCamera_C", "/Game/Blueprints/BP_KelvoCineCamera")

namespace kelvo::content {

// Each early exit returns the default value, with both flags false, which GetCameraView takes as
// nothing to do.
FRenderFraming CurrentRenderFraming() {
  const UGameEngine* Engine = GEngine();
  const auto* Queue = Engine ? Engine->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>() : nullptr;
  const auto* Executor = Queue ? Cast<UKelvoRenderPipelineExecutor>(Queue->GetActiveExecutor()) : nullptr;
  if (!Executor || !Executor->IsRendering()) return {};
  const FIntPoint Size = Executor->CurrentJobResolution;
  if (Size.X <= 0 || Size.Y <= 0) return {};
  // The casts come before the division: 1920 by 1080 gives about 1.78, where integer division
  // would give 1.
  return {Executor->bCurrentAutoFrame, Executor->bCurrentAutoFocus,
          static_cast<float>(Size.X) / static_cast<float>(Size.Y)};
}

bool FrameSubject(const UKelvoSubsystem& Hub, UCineCameraComponent& Camera, const FRenderFraming& Framing) {
  // A fresh memo has a null Subject and so matches no valid one; this overload computes the fit on
  // each call that asks for framing.
  FRenderFramingMemo Memo;
  return FrameSubject(Hub, Camera, Framing, Memo);
}

bool FrameSubject(const UKelvoSubsystem& Hub, UCineCameraComponent& Camera, const FRenderFraming& Framing,
                  FRenderFramingMemo& Memo) {
  ASubjectActor* Subject = Hub.GetCurrentSubject();
  if (!::IsValid(Subject) || !(Framing.AspectRatio > 0.0f)) return false;
  // Brings the world transform up to date before the location and direction are read from it.
  Camera.UpdateComponentToWorld();
  FVector Location = Camera.GetComponentLocation();
  // The centre of the bounds is the focus target unless a successful fit replaces it below.
  FVector Target = Subject->GetWorldBounds().GetCenter();
  bool bFramed = true;
  if (Framing.bFrame) {
    const FBox Bounds = Subject->GetWorldBounds();
    const FVector Direction = Camera.GetForwardVector();
    const float Fov = Camera.GetHorizontalFieldOfView();
    const FRotator Rotation = Subject->GetActorRotation();
    // The comparisons are exact, so the slightest change leads to a new fit. Rotation is compared
    // as well as the bounds because a turn can leave the box unchanged, as with a cube turned by
    // 90 degrees.
    const bool bSameFit = Memo.Subject == Subject && Memo.SubjectBounds.IsValid == Bounds.IsValid &&
                          Memo.SubjectBounds.Min == Bounds.Min && Memo.SubjectBounds.Max == Bounds.Max &&
                          Memo.SubjectRotation == Rotation && Memo.Direction == Direction &&
                          Memo.HorizontalFieldOfView == Fov && Memo.AspectRatio == Framing.AspectRatio;
    if (!bSameFit) {
      // The inputs are stored before the fit runs, so a failure is remembered too and not repeated
      // until one of them changes.
      Memo = {Subject, Bounds, Rotation, Direction, Fov, Framing.AspectRatio, false, {}, {}};
      // A model without visible vertices cannot be fitted: the camera stays where it was.
      Memo.bFramed = Hub.GetCameraPositionToFitActor({Subject}, false, Direction, Fov, Framing.AspectRatio,
                                                     Memo.Location, Memo.Target, {}, RenderFramingPadding);
    }
    bFramed = Memo.bFramed;
    if (bFramed) {
      Location = Memo.Location;
      Target = Memo.Target;
      Camera.SetWorldLocation(Location);
    }
  }
  if (Framing.bFocus) {
    FCameraFocusSettings Focus = Camera.FocusSettings;
    Focus.FocusMethod = ECameraFocusMethod::Manual;
    // Measured from where the camera now stands: from (0, 0, 0) to a target at (300, 400, 0) the
    // distance is 500.
    Focus.ManualFocusDistance = static_cast<float>((Target - Location).Size());
    Camera.SetFocusSettings(Focus);
  }
  return bFramed;
}

}  // namespace kelvo::content

UBP_KelvoCineCamera::UBP_KelvoCineCamera() {
  FCameraFocusSettings Focus = FocusSettings;
  Focus.FocusMethod = ECameraFocusMethod::Disable;
  SetFocusSettings(Focus);
}

void UBP_KelvoCineCamera::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) {
  const kelvo::content::FRenderFraming Framing = kelvo::content::CurrentRenderFraming();
  if (Framing.bFrame || Framing.bFocus)
    if (const UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this))
      kelvo::content::FrameSubject(*Hub, *this, Framing, FramingMemo);
  // Comes last because the base class must see the location and focus set above; called earlier,
  // it would return the view from before the framing.
  Super::GetCameraView(DeltaTime, DesiredView);
}
