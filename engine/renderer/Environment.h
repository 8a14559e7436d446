#pragma once
// The equirectangular environment: the direction mapping both renderers use,
// bilinear lookups with the environment's rotation and intensity, and the
// image-based lighting the rasteriser prefilters from it.
//
// Mapping. U runs 0..1 left to right, V runs 0..1 top to bottom (pixel (x, y)
// has its centre at U = (x + 0.5) / Width, V = (y + 0.5) / Height).
//   theta = pi * V                 polar angle from +Z: V = 0 is straight up
//   phi   = 2 * pi * (U - 0.5)     azimuth: U = 0.5 looks along +X, U = 0.75 along +Y
//   direction = (sin(theta) cos(phi), sin(theta) sin(phi), cos(theta))
// RotationDegrees turns the environment about +Z the way a yaw turns X
// towards Y; a lookup therefore un-rotates the world direction first.

#include <memory>

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

// Unit direction of an equirect coordinate (no rotation).
FVec3f EquirectToDirection(float U, float V);
// Equirect coordinate of a direction (no rotation): U in [0, 1), V in [0, 1].
// The zero vector maps to the top row.
FVec2f DirectionToEquirect(const FVec3f& Direction);

// The world direction turned into the environment image's own frame
// (the rotation removed).
FVec3f EnvironmentLocalDirection(const FRenderEnvironment& Env, const FVec3f& WorldDirection);

// Bilinear radiance of the raw image at (U, V): wraps in U, clamps in V.
FLinearColor SampleEquirectBilinear(const FRenderEnvironment& Env, float U, float V);

// Radiance seen along a world direction: rotation and intensity applied.
// Black for an invalid environment.
FLinearColor SampleEnvironment(const FRenderEnvironment& Env, const FVec3f& WorldDirection);

}  // namespace kelvo::renderer
