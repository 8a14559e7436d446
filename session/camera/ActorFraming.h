#pragma once
// Framing a set of actors in a camera's view: the two fitter passes shared by
// the hub's camera-fit operations.

#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/String.h"

class AActor;

namespace kelvo::camera {

struct FFramingView {
  // Along which the camera looks; not normalised here.
  FVector Direction;
  // Degrees.
  float HorizontalFieldOfView = 90.0f;
  // Width over height.
  float AspectRatio = 1.0f;
};

struct FFramingOptions {
  // Component names to measure; empty measures every component.
  std::vector<FString> OnlyTheseComponents;
  // Also fit each actor's pivot (its root's world location).
  bool bIncludePivot = false;
  // 1 fits tightly; larger values step back.
  float Padding = 1.0f;
};

// False, writing nothing, when the view cannot frame anything (see
// FCameraFitter::HasUsableView) or Padding is not finite. Otherwise OutTarget
// becomes the centre of the view-aligned box around the actors (null and dead
// entries are skipped), and the frustum is fitted about it. When that fit
// succeeds, OutTarget moves to the fitted target and OutDistance is how far
// behind it, along the view direction, the camera stands; when it fails (no
// geometry on some side) the result is false and OutTarget keeps the centre.
bool FrameActors(std::span<AActor* const> Actors, const FFramingView& View, const FFramingOptions& Options,
                 FVector& OutTarget, float& OutDistance);

}  // namespace kelvo::camera
