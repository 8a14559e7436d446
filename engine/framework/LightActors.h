/*
 * Gives each kind of light an actor that forwards to a single light component. A concrete class
 * hands its component class to the protected ALight constructor and adds a getter that casts the
 * shared pointer back to that kind, so ALight can offer one set of calls for them all.
 */
#pragma once
// Light actors: an actor whose root is a light component of its kind.

#include "engine/framework/Actor.h"
#include "engine/framework/LightComponent.h"

class ALight : public AActor {
  KELVO_CLASS(ALight, AActor)

 public:
  ULightComponent* GetLightComponent() const { return LightComponent.Get(); }

  // On and off are the light component's visibility.
  void SetEnabled(bool bSetEnabled);
  bool IsEnabled() const;
  // Derives the new state from IsEnabled, so there is no separate flag that could drift from the
  // component's visibility.
  void ToggleEnabled() { SetEnabled(!IsEnabled()); }
  void SetBrightness(float NewBrightness);
  float GetBrightness() const;
  void SetLightColor(const FLinearColor& NewLightColor);
  FLinearColor GetLightColor() const;
  void SetCastShadows(bool bNewValue);

 protected:
  // Subclasses make the component of their kind, named "LightComponent0".
  explicit ALight(UClass* LightComponentClass);

 private:
  // Weak, so the actor does not keep the component alive through it; GetLightComponent gives null
  // once the component is gone.
  TWeakObjectPtr<ULightComponent> LightComponent;
};

class APointLight : public ALight {
  KELVO_CLASS(APointLight, ALight)

 public:
  APointLight() : ALight(UPointLightComponent::StaticClass()) {}
  UPointLightComponent* GetPointLightComponent() const { return Cast<UPointLightComponent>(GetLightComponent()); }
};

// Derives from ALight, not APointLight, although its component derives from UPointLightComponent:
// a search for point light actors does not find spot lights.
class ASpotLight : public ALight {
  KELVO_CLASS(ASpotLight, ALight)

 public:
  ASpotLight() : ALight(USpotLightComponent::StaticClass()) {}
  USpotLightComponent* GetSpotLightComponent() const { return Cast<USpotLightComponent>(GetLightComponent()); }
};

class ARectLight : public ALight {
  KELVO_CLASS(ARectLight, ALight)

 public:
  ARectLight() : ALight(URectLightComponent::StaticClass()) {}
  URectLightComponent* GetRectLightComponent() const { return Cast<URectLightComponent>(GetLightComponent()); }
};

class ADirectionalLight : public ALight {
  KELVO_CLASS(ADirectionalLight, ALight)

 public:
  ADirectionalLight() : ALight(UDirectionalLightComponent::StaticClass()) {}
  UDirectionalLightComponent* GetDirectionalLightComponent() const {
    return Cast<UDirectionalLightComponent>(GetLightComponent());
  }
};
