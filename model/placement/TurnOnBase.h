#pragma once
// Turning a model the way a product stands on a turntable: about the middle
// of its base. After the turn its lowest point is back on the level its
// lowest point stood on before (the ground an import is placed on) and the
// middle of its footprint is where it was, so a roll or pitch neither sinks
// the model into the floor nor lifts it off, nor walks it sideways.

#include <optional>

#include "engine/core/Math.h"

class AActor;

namespace kelvo::placement {

// The box around the actor's visible mesh vertices in the world; none
// without a vertex.
std::optional<FBox> WorldVertexBox(const AActor& Actor);

// Sets the actor's root to exactly Rotation (angles kept as given) and moves
// the actor so that it rests on its base as described above. Only the
// rotation is set when the actor has no vertex to rest on.
void TurnOnBase(AActor& Actor, const FRotator& Rotation);

}  // namespace kelvo::placement
