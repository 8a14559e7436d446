/*
 * Copies the component's placement and lens settings into the view description that the renderer
 * reads.
 */
#include "engine/framework/CameraComponent.h"

KELVO_IMPLEMENT_CLASS(UCameraComponent, "CameraComponent", "/Script/Engine")

void UCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) {
  (void)DeltaTime;
  DesiredView.Location = GetComponentLocation();
  DesiredView.Rotation = GetComponentRotation();
  DesiredView.FOV = FieldOfView;
  DesiredView.OrthoWidth = OrthoWidth;
  DesiredView.AspectRatio = AspectRatio;
  DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
  DesiredView.ProjectionMode = ProjectionMode;
  DesiredView.PostProcessBlendWeight = PostProcessBlendWeight;
  // With a weight of 0 the settings already in DesiredView stay as they were; the weight copied
  // above tells the reader to ignore them.
  if (PostProcessBlendWeight > 0.0f) DesiredView.PostProcessSettings = PostProcessSettings;
}
