#pragma once
// UPawnAnimationFollowComponent: while the viewport client records a camera
// animation, the pawn's camera takes the animation's values at each recorded
// frame, so the movie shows the camera moving. A cinematic render leaves the
// pawn to its level sequence.

#include "engine/framework/ActorComponent.h"

class UPawnAnimationFollowComponent : public UActorComponent {
  KELVO_CLASS(UPawnAnimationFollowComponent, UActorComponent)

 public:
  UPawnAnimationFollowComponent();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
};
