#pragma once
// The backdrop's geometry as both renderers see it (see FRenderBackdrop):
// where a camera ray leaves the backdrop's volume, the direction the
// environment is looked up in there, and the shadow catcher's estimate of
// how much of the environment's light reaches a point of the ground.

#include <algorithm>
#include <cmath>

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

struct FBackdropHit {
  float T = 0.0f;
  FVec3f Position;
  bool bGround = false;  // on the ground (which catches shadows), not the dome or the walls
};

// Where the ray (unit Direction) leaves the backdrop's volume at T > 0;
// false when it never meets it (an invalid backdrop, or a ray passing by a
// volume the eye is outside of).
bool IntersectBackdrop(const FRenderBackdrop& Backdrop, const FVec3f& Origin, const FVec3f& Direction,
                       FBackdropHit& Out);

// The radius with which the Box shape rounds its edges and corners.
inline float BackdropEdgeRadius(const FRenderBackdrop& Backdrop) { return 0.25f * Backdrop.Radius; }

// How far out on the ground and up the wall the dome's environment lookup
// bends round the edge where they meet (see BackdropLookupDirection).
inline float BackdropCoveWidth(const FRenderBackdrop& Backdrop) { return 0.05f * Backdrop.Radius; }

// The unit direction the environment is looked up in for a point of the
// backdrop: from the projection point towards it (near the dome's edge,
// towards a point of a cove between ground and wall, so the image has no seam).
FVec3f BackdropLookupDirection(const FRenderBackdrop& Backdrop, const FVec3f& Point);

// The world direction in which the environment is looked up for light
// arriving at P from Direction: where the backdrop is drawn, the direction of
// the backdrop's point that the ray meets (so that the model reflects the
// ground and not the environment at infinity), else Direction itself.
FVec3f ArrivingLookupDirection(const FRenderScene& Scene, const FVec3f& P, const FVec3f& Direction);

// Cosine-weighted direction about +Z of a point of the unit square.
FVec3f CosineDirectionAboutUp(float U, float V);

// The share of light that reaches a ground point, as the ratio of what its
// rays bring when the model is in the way to what they would bring without
// it. Rays that nothing blocks add to both sides alike, so an unshadowed
// ground point keeps exactly the projected environment.
class FShadowCatcher {
 public:
  // One ray's or light's worth of light (irradiance, a luminance) and the
  // share of it (0..1) that arrives.
  void Add(float Irradiance, float ArrivingShare) noexcept {
    if (!(Irradiance > 0.0f) || !std::isfinite(Irradiance)) return;
    Sum += Irradiance;
    Arrived += Irradiance * std::clamp(ArrivingShare, 0.0f, 1.0f);
  }
  float Ratio() const noexcept { return Sum > 0.0 ? float(Arrived / Sum) : 1.0f; }
  double Total() const noexcept { return Sum; }
  double Arriving() const noexcept { return Arrived; }

 private:
  double Sum = 0.0;
  double Arrived = 0.0;
};

inline float Luminance(const FLinearColor& C) { return 0.2126f * C.R + 0.7152f * C.G + 0.0722f * C.B; }

}  // namespace kelvo::renderer
