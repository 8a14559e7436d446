#pragma once
// Builds the renderers' scene snapshot from a world: the visible sections of
// registered procedural mesh components, their materials, the lights, a sky
// light's cubemap as the environment, and the camera.
//
// Light units. Scene radiance is in units where an environment pixel of 1
// lights a white diffuse surface to 1: one unit of radiance is pi nits, one
// unit of irradiance is pi lux. So a directional light of E lux gives
// irradiance E / pi (the default 10 lux renders white paper at about 1, like
// an environment of radiance 1), and a point or spot light of I candelas
// gives a radiant intensity of I * 10000 / pi in centimetre units
// (irradiance = intensity / distance_cm^2). Lumens count as I = lm / (4 pi)
// for point and spot lights and I = lm / pi for rect lights; unitless
// intensities count as I = value / 100 candelas (the default 5000 lights a
// white surface three metres away to about 0.6). A rect light's radiance is
// its intensity spread over its area.

#include "engine/framework/CameraComponent.h"
#include "engine/renderer/RenderScene.h"

class UWorld;

namespace kelvo::renderer {

// False, with Out left empty, when there is nothing that could be drawn from
// the view (a zero or non-finite camera orientation). A world without meshes
// still gives a scene: the environment alone.
bool GatherRenderScene(const UWorld& World, const FMinimalViewInfo& View, FRenderScene& Out);

struct FGatherOptions {
  // When set, the stencil marks this actor layer: meshes of actors whose
  // Layers hold the name get stencil 1 and every other mesh 0, whatever their
  // custom-depth settings (a stencil-layer pass renders that way). When
  // none, each mesh's stencil is its custom-depth stencil value.
  FName StencilLayer = NAME_None;
  // Whether a sky light's cubemap is read into Out.Environment. Decoding an
  // HDR file each frame is slow; a caller that supplies its own environment
  // turns this off.
  bool bSkyLightEnvironment = true;
};
bool GatherRenderScene(const UWorld& World, const FMinimalViewInfo& View, FRenderScene& Out,
                       const FGatherOptions& Options);

// The camera of a view, as the renderers take it: its lens (depth of field
// only for a cine camera with an aperture and a focus distance) and the
// post-process values that are switched on, weighted by the blend weight.
FRenderCamera MakeRenderCamera(const FMinimalViewInfo& View);
FRenderPostProcess MakeRenderPostProcess(const FMinimalViewInfo& View);

// A decoded image file as an equirect environment: linear floats when the
// file has them, else its 8-bit pixels (sRGB-decoded when bSRGB). Invalid
// when the file cannot be read or decoded.
FRenderEnvironment LoadEnvironmentImage(const FString& Path, bool bSRGB);

}  // namespace kelvo::renderer
