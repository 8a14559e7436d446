#pragma once
// AHDRIBackdrop: an actor that places the projection geometry of the HDR
// environment (see FRenderBackdrop) with its ground centre at the actor's
// location. The renderers draw the first visible one of a world.

#include "engine/framework/Actor.h"
#include "engine/renderer/RenderScene.h"

class AHDRIBackdrop : public AActor {
  KELVO_CLASS(AHDRIBackdrop, AActor)

 public:
  kelvo::renderer::EBackdropShape Shape = kelvo::renderer::EBackdropShape::Dome;
  // cm: the dome's diameter, or the box's side.
  float Size = 10000.0f;
  // cm: how high above the ground the environment was photographed.
  float ProjectionHeight = 170.0f;
  // Whether an alpha-mask still keeps the ground's contact shadow beside the model.
  bool bShadowInAlphaMask = false;

  kelvo::renderer::FRenderBackdrop ToRenderBackdrop() const;
};
