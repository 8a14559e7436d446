#pragma once
// Next-event estimation towards the rig's lights: for a shading point, one
// direction to each light and the radiance it brings divided by the density
// of that choice. Units are those of FRenderLight: radiant intensity for point
// and spot lights, radiance for rect lights, irradiance for directional ones.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/pathtracer/PathMath.h"

namespace kelvo::renderer::pathtracer {

struct FLightSample {
  FVec3f Wi;              // from the shading point towards the light
  float Distance = 0.0f;  // to the sampled point; infinite for directional lights
  FRgb Li;                // incident radiance over the pdf; the BSDF supplies the cosine
  float Pdf = 0.0f;       // solid angle, for rect lights; 0 for the delta lights
};

// Where a ray meets the emitting face of a rect light, which BSDF-sampled
// rays can find as well as light sampling.
struct FRectHit {
  float T = 0.0f;
  FRgb Radiance;
  float Pdf = 0.0f;  // solid angle with which SampleLight would have picked this direction
};

// False when the light cannot reach P (behind a rect light, outside a spot
// cone or the attenuation radius).
bool SampleLight(const FRenderLight& Light, const FVec3f& P, float U0, float U1, FLightSample& Out);

// False when the ray misses the rect light's front face before TFar.
bool IntersectRectLight(const FRenderLight& Light, const FVec3f& Origin, const FVec3f& Direction, float TFar,
                        FRectHit& Out);

// The distance window of a light with an attenuation radius: 1 near the
// light, falling smoothly to 0 at the radius.
float AttenuationWindow(float Distance, float AttenuationRadius);

}  // namespace kelvo::renderer::pathtracer
