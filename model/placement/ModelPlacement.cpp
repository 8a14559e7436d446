/*
 * Computes placements from plain boxes and vectors, without touching an actor. PlaceBox turns a
 * local box into a world box, which FitIntoVolumes can then compare with a scene's volumes. The
 * fit settles the scale first and derives the shift from the scaled box, so the two results belong
 * together.
 */
#include "model/placement/ModelPlacement.h"

#include <algorithm>
#include <cmath>

namespace kelvo::placement {

namespace {

bool IsPositiveFinite(double Value) { return std::isfinite(Value) && Value > 0; }

double& Axis(FVector& V, int I) { return I == 0 ? V.X : I == 1 ? V.Y : V.Z; }
double Axis(const FVector& V, int I) { return I == 0 ? V.X : I == 1 ? V.Y : V.Z; }

}  // namespace

// Taking in all the corners keeps the box ordered under a negative scale: X from 1 to 3 at scale
// -2 becomes -6 to -2.
FBox PlaceBox(const FBox& Box, const FVector& Location, const FVector& Scale) {
  FBox Placed;
  for (int Corner = 0; Corner < 8; ++Corner) {
    const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
                        (Corner & 4) ? Box.Max.Z : Box.Min.Z);
    Placed += FVector(Point.X * Scale.X, Point.Y * Scale.Y, Point.Z * Scale.Z) + Location;
  }
  Placed.IsValid = true;
  return Placed;
}

FVolumeFit FitIntoVolumes(const FBox& ModelBox, const std::optional<FVector>& MinHalfSize,
                          const std::optional<FBox>& MaxVolume) {
  FVolumeFit Fit;
  const FVector Centre = ModelBox.GetCenter();
  const FVector Half = ModelBox.GetExtent();
  float S = 1.0f;
  if (MinHalfSize) {
    for (int I = 0; I < 3; ++I) {
      const double E = Axis(Half, I);
      const double M = Axis(*MinHalfSize, I);
      if (!IsPositiveFinite(E) || !IsPositiveFinite(M) || !(E < M)) continue;
      const float Ratio = static_cast<float>(M / E);
      S = I == 0 ? Ratio : std::max(S, Ratio);
    }
  }
  // The maximum has the last word. A half size of 50 with a minimum of 100 gives S = 2, but a
  // maximum of 80 brings it down to 1.6.
  if (MaxVolume) {
    const FVector O = MaxVolume->GetCenter();
    const FVector M = MaxVolume->GetExtent();
    // Also after an enlargement: a model grown to the minimum volume must not outgrow the maximum.
    for (int I = 0; I < 3; ++I) {
      const double E = Axis(Half, I);
      if (IsPositiveFinite(E) && IsPositiveFinite(Axis(M, I)) && S * E > Axis(M, I))
        S = std::min(S, static_cast<float>(Axis(M, I) / E));
    }
    // A ratio narrowed to float can end up as 0 or non-finite. The fallback comes before the
    // shift, so that the shift is worked out for the scale returned.
    if (!IsPositiveFinite(S)) S = 1.0f;
    for (int I = 0; I < 3; ++I) {
      const double Low = S * Axis(Centre, I) - S * Axis(Half, I);
      const double High = S * Axis(Centre, I) + S * Axis(Half, I);
      const double VolumeLow = Axis(O, I) - Axis(M, I);
      const double VolumeHigh = Axis(O, I) + Axis(M, I);
      double D = 0;
      if (Low < VolumeLow) D = VolumeLow - Low;
      if (High > VolumeHigh) D = VolumeHigh - High;
      Axis(Fit.Shift, I) = std::isfinite(D) ? D : 0.0;
    }
  }
  Fit.Scale = IsPositiveFinite(S) ? S : 1.0f;
  return Fit;
}

// A difference exactly at the tolerance does not count, nor does NaN, which fails every
// comparison.
bool DiffersBy(const FVector& A, const FVector& B, double Tolerance) {
  return std::abs(A.X - B.X) > Tolerance || std::abs(A.Y - B.Y) > Tolerance || std::abs(A.Z - B.Z) > Tolerance;
}

}  // namespace kelvo::placement
