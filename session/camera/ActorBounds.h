#pragma once
// An actor's box from the vertices of its visible meshes (and of the actors
// attached to it), in the actor's own space: the measure the subject actor
// places and fits a model by, and the hub answers GetAccurateActorBounds with.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/String.h"

class AActor;

namespace kelvo::camera {

// The actor is measured at the identity transform and put back however the
// measuring ends, so its own location, rotation and scale play no part while
// its components' placements do. OnlyTheseComponents names the components to
// measure (whole names, ignoring case); empty measures all. bIncludePivot adds
// the actor's origin. A null or dead actor, or one with nothing visible to
// measure, gives an invalid box at the origin.
FBox MeasureActorBounds(AActor* Actor, const std::vector<FString>& OnlyTheseComponents, bool bIncludePivot);

}  // namespace kelvo::camera
