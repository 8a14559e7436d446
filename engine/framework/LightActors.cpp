/*
 * Light actors that keep their settings in a single light component, which is also their root.
 * Setters pass the value on and getters read it back, so the actor holds no copy that could
 * differ. Without a component, setters do nothing and getters give fixed answers.
 */
#include "engine/framework/LightActors.h"

KELVO_IMPLEMENT_CLASS(ALight, "Light", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(APointLight, "PointLight", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ASpotLight, "SpotLight", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ARectLight, "RectLight", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ADirectionalLight, "DirectionalLight", "/Script/Engine")

ALight::ALight(UClass* LightComponentClass) {
  // The class argument picks the concrete light component, so derived lights share this setup.
  ULightComponent* light = AddComponent<ULightComponent>(FName("LightComponent0"), LightComponentClass);
  LightComponent = light;
  SetRootComponent(light);
}

void ALight::SetEnabled(bool bSetEnabled) {
  // Enabling is the component's visibility, so a light switched off keeps its brightness and
  // colour.
  if (ULightComponent* light = GetLightComponent()) light->SetVisibility(bSetEnabled);
}

bool ALight::IsEnabled() const {
  const ULightComponent* light = GetLightComponent();
  return light && light->GetVisibleFlag();
}

void ALight::SetBrightness(float NewBrightness) {
  if (ULightComponent* light = GetLightComponent()) light->SetIntensity(NewBrightness);
}

float ALight::GetBrightness() const {
  const ULightComponent* light = GetLightComponent();
  return light ? light->Intensity : 0.0f;
}

void ALight::SetLightColor(const FLinearColor& NewLightColor) {
  if (ULightComponent* light = GetLightComponent()) light->SetLightColor(NewLightColor);
}

FLinearColor ALight::GetLightColor() const {
  const ULightComponent* light = GetLightComponent();
  // White stands in when there is no component, while GetBrightness answers 0.
  return light ? light->GetLightColor() : FLinearColor(1, 1, 1, 1);
}

void ALight::SetCastShadows(bool bNewValue) {
  if (ULightComponent* light = GetLightComponent()) light->SetCastShadows(bNewValue);
}
