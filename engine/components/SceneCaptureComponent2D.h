#pragma once
// USceneCaptureComponent2D: a camera that renders what it sees into a render
// target with the CPU rasteriser, every frame while bCaptureEveryFrame is set
// or when asked (CaptureScene).

#include <vector>

#include "engine/framework/CameraComponent.h"
#include "engine/framework/SceneComponent.h"

class UTextureRenderTarget2D;

class USceneCaptureComponent2D : public USceneComponent {
  KELVO_CLASS(USceneCaptureComponent2D, USceneComponent)

 public:
  USceneCaptureComponent2D();

  UTextureRenderTarget2D* TextureTarget = nullptr;
  // Horizontal, in degrees.
  float FOVAngle = 90.0f;
  FPostProcessSettings PostProcessSettings;
  float PostProcessBlendWeight = 1.0f;
  bool bCaptureEveryFrame = true;

  // Renders the view into TextureTarget (8-bit, sRGB when its format says
  // so), alpha holding 1 - opacity. False without a world, a target with
  // pixels, or when the renderer refuses.
  bool CaptureScene();
  // The view the capture renders.
  FMinimalViewInfo GetCaptureView() const;

  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
};
