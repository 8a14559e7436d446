#pragma once
// Surface shading: GGX specular with a Lambert diffuse, for the
// metallic-roughness and specular-glossiness models, lit by the scene's
// lights and by the prefiltered environment. Radiance in, radiance out:
// a white Lambertian surface under a uniform environment of radiance L
// reflects L, and under a directional light of irradiance E reflects E / pi.

#include "engine/renderer/EnvironmentLighting.h"
#include "engine/renderer/RenderScene.h"
#include "engine/renderer/raster/ShadowBVH.h"

namespace kelvo::renderer {

// A shaded point with its material already evaluated.
struct FSurface {
  FVec3f Position;
  FVec3f Normal;     // shading normal, unit, facing the viewer's side
  FVec3f GeoNormal;  // face normal, unit, on the same side as Normal
  FVec3f View;       // unit, from the point towards the eye
  FLinearColor DiffuseColor{0, 0, 0, 1};
  FLinearColor F0{0.04f, 0.04f, 0.04f, 1};
  float Roughness = 1.0f;
  float SpecularScale = 1.0f;
  float Occlusion = 1.0f;  // indirect light only
  // Share of the environment the scene lets through (ray-traced occlusion);
  // scales the environment's diffuse and specular light.
  float EnvironmentVisibility = 1.0f;
  FLinearColor Emissive{0, 0, 0, 1};
  bool bUnlit = false;
  FLinearColor UnlitColor{0, 0, 0, 1};
  // Where on an area source (sphere or rect, as a point of the unit square)
  // this sample's shadow rays aim; the anti-aliasing samples spread it, which
  // softens shadows as they converge.
  FVec2f LightSample{0.5f, 0.5f};
};

struct FLightingContext {
  const FRenderScene* Scene = nullptr;
  const FEnvironmentLighting* Environment = nullptr;  // null: no image-based light
  const FShadowBVH* Shadows = nullptr;
  const FShadowBVH::FHitFilter* ShadowFilter = nullptr;
  float SceneScale = 100.0f;  // rough size of the scene, for the shadow-ray offset
};

// Concentric map of the unit square onto the unit disk (centre to centre).
FVec2f SquareToDisk(FVec2f S);

// Outgoing radiance towards the viewer.
FLinearColor ShadeSurface(const FSurface& S, const FLightingContext& Ctx);

// The same radiance in two parts: the environment's light as if nothing
// blocked it (S.EnvironmentVisibility not applied), and the rest. The
// rasteriser filters the visibility across pixels before it scales the first.
struct FShadedParts {
  FLinearColor Rest{0, 0, 0, 1};
  FLinearColor Environment{0, 0, 0, 1};
  FLinearColor EnvironmentSpecular{0, 0, 0, 1};  // the reflection's part of Environment
};
FShadedParts ShadeSurfaceParts(const FSurface& S, const FLightingContext& Ctx);

// Irradiance a light delivers at P on a surface facing N (cosine included), and
// the unit direction towards it; zero when it is behind, out of reach or shadowed.
FLinearColor LightIrradiance(const FRenderLight& Light, const FVec3f& P, const FVec3f& N, const FVec3f& GeoN,
                             const FLightingContext& Ctx, FVec3f& OutL, FVec2f LightSample = {0.5f, 0.5f});

}  // namespace kelvo::renderer
