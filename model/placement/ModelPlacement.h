#pragma once
// The arithmetic of model placement: boxes placed by an actor's location and
// scale, and the uniform scale and shift that fit a model into a scene's
// minimum and maximum volumes. Non-finite sizes never produce a zero or
// non-finite scale.

#include <optional>

#include "engine/core/Math.h"

namespace kelvo::placement {

// The box's corners scaled component-wise and moved by Location; ordered and valid.
FBox PlaceBox(const FBox& Box, const FVector& Location, const FVector& Scale);

struct FVolumeFit {
  // Uniform scale about the world origin.
  float Scale = 1.0f;
  // Added to the location after scaling.
  FVector Shift;
};

// ModelBox is the model's world box; MinHalfSize the half size of the minimum
// volume; MaxVolume the world box of the maximum volume. The model grows until
// no axis stays smaller than the minimum volume, but never beyond the maximum
// one, and shrinks into the maximum volume. Axes whose sizes are not positive
// and finite are left out.
FVolumeFit FitIntoVolumes(const FBox& ModelBox, const std::optional<FVector>& MinHalfSize,
                          const std::optional<FBox>& MaxVolume);

// Whether two values differ by more than Tolerance on some axis.
bool DiffersBy(const FVector& A, const FVector& B, double Tolerance);

}  // namespace kelvo::placement
