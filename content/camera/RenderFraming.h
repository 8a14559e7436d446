#pragma once
// Framing for local renders. A still job may ask for its subject to be framed
// (its "AutoFrame") and its camera preset or animation for the focus to follow
// the subject; the executor keeps both flags while the job renders, and the
// content's cine camera acts on them each time its view is taken: it keeps
// its viewing direction, steps to where the whole subject is in view and
// centred at the job's aspect ratio, and puts its focus on the subject.

#include "engine/framework/CineCameraComponent.h"

class UKelvoSubsystem;

namespace kelvo::content {

// How far back from the tightest fit the camera steps: at 1 the subject's
// extreme points would touch the image border.
inline constexpr float RenderFramingPadding = 1.15f;

// What the render that is running asks of the camera.
struct FRenderFraming {
  bool bFrame = false;
  bool bFocus = false;
  // Width over height of the job's image.
  float AspectRatio = 0.0f;
};

// Nothing is asked while no application render runs.
FRenderFraming CurrentRenderFraming();

// Moves the camera (rotation unchanged) so that the hub's current subject
// fits its view, and/or sets the camera's manual focus distance to the
// subject. False, with the camera untouched, without a subject or an image
// size; false, with the camera in place, when the subject cannot be fitted.
bool FrameSubject(const UKelvoSubsystem& Hub, UCineCameraComponent& Camera, const FRenderFraming& Framing);

// The last fit, kept because the view is taken many times a frame and a fit
// visits every vertex of the subject: the fit depends only on the subject's
// placement and the view's direction, field of view and aspect ratio.
struct FRenderFramingMemo {
  const void* Subject = nullptr;
  FBox SubjectBounds;
  FRotator SubjectRotation;
  FVector Direction;
  float HorizontalFieldOfView = 0.0f;
  float AspectRatio = 0.0f;
  bool bFramed = false;
  FVector Location;
  FVector Target;
};

// FrameSubject that reuses Memo while the fit's inputs are unchanged.
bool FrameSubject(const UKelvoSubsystem& Hub, UCineCameraComponent& Camera, const FRenderFraming& Framing,
                  FRenderFramingMemo& Memo);

}  // namespace kelvo::content

// The pawn's camera: a cine camera that frames and focuses as the running
// render asks, just before its view is taken.
// It starts with its focus off, so the picture is sharp throughout whatever
// the aperture; a camera preset or animation with AutoFocus turns the focus
// on (the pawn places it at the target, a render on its subject) and the
// lens then blurs what lies nearer or farther.
class UBP_KelvoCineCamera : public UCineCameraComponent {
  KELVO_CLASS(UBP_KelvoCineCamera, UCineCameraComponent)

 public:
  UBP_KelvoCineCamera();
  void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) override;

 private:
  kelvo::content::FRenderFramingMemo FramingMemo;
};
