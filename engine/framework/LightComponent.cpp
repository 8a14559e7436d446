/*
 * Registers the light component classes and sets the defaults in which a kind differs from its
 * base. The cone angles are stored as given and limited only when read.
 */
#include "engine/framework/LightComponent.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(ULightComponentBase, "LightComponentBase", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ULightComponent, "LightComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ULocalLightComponent, "LocalLightComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UPointLightComponent, "PointLightComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(USpotLightComponent, "SpotLightComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(URectLightComponent, "RectLightComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UDirectionalLightComponent, "DirectionalLightComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(USkyLightComponent, "SkyLightComponent", "/Script/Engine")

ULightComponentBase::ULightComponentBase() { Mobility = EComponentMobility::Stationary; }

// Spot lights start at this value too, as they derive from this class and declare no constructor.
UPointLightComponent::UPointLightComponent() { Intensity = 5000.0f; }

float USpotLightComponent::GetClampedInnerConeAngle() const { return std::clamp(InnerConeAngle, 0.0f, 89.0f); }

float USpotLightComponent::GetClampedOuterConeAngle() const {
  // The clamped inner angle is the lower bound, so it cannot exceed 89: inner 60 and outer 44 give
  // 60.
  return std::clamp(OuterConeAngle, GetClampedInnerConeAngle(), 89.0f);
}

UDirectionalLightComponent::UDirectionalLightComponent() { Intensity = 10.0f; }

USkyLightComponent::USkyLightComponent() { Intensity = 1.0f; }
