#pragma once
// The content's studio lights, one class per row of the light-type table
// ("/Game/Lights/LightTypeTable"). Each has the engine light component of its
// kind as root and implements the light events "Save" and "Load" with the
// shared fields (LightFields.h) plus its own:
//   point:       "SourceRadius", "SoftSourceRadius", "SourceLength"
//   spot:        the point fields, "InnerConeAngle", "OuterConeAngle"
//   rect:        "SourceWidth", "SourceHeight", "BarnDoorAngle", "BarnDoorLength"
//   directional: "LightSourceAngle"

#include "engine/framework/LightComponent.h"
#include "session/lights/KelvoLight.h"

// "/Game/Lights/BP_PointLight.BP_PointLight_C"
class ABP_PointLight : public AKelvoLight {
  KELVO_CLASS(ABP_PointLight, AKelvoLight)

 public:
  ABP_PointLight();
  static void RegisterFunctions(UClass& Class);
  UPointLightComponent* GetLightComponent() const { return LightComponent.Get(); }

 private:
  bool SaveFields(USerializer* Serializer);
  bool LoadFields(const USerializer* Serializer);
  TWeakObjectPtr<UPointLightComponent> LightComponent;
};

// "/Game/Lights/BP_SpotLight.BP_SpotLight_C"
class ABP_SpotLight : public AKelvoLight {
  KELVO_CLASS(ABP_SpotLight, AKelvoLight)

 public:
  ABP_SpotLight();
  static void RegisterFunctions(UClass& Class);
  USpotLightComponent* GetLightComponent() const { return LightComponent.Get(); }

 private:
  bool SaveFields(USerializer* Serializer);
  bool LoadFields(const USerializer* Serializer);
  TWeakObjectPtr<USpotLightComponent> LightComponent;
};

// "/Game/Lights/BP_RectLight.BP_RectLight_C"
class ABP_RectLight : public AKelvoLight {
  KELVO_CLASS(ABP_RectLight, AKelvoLight)

 public:
  ABP_RectLight();
  static void RegisterFunctions(UClass& Class);
  URectLightComponent* GetLightComponent() const { return LightComponent.Get(); }

 private:
  bool SaveFields(USerializer* Serializer);
  bool LoadFields(const USerializer* Serializer);
  TWeakObjectPtr<URectLightComponent> LightComponent;
};

// "/Game/Lights/BP_DirectionalLight.BP_DirectionalLight_C"
class ABP_DirectionalLight : public AKelvoLight {
  KELVO_CLASS(ABP_DirectionalLight, AKelvoLight)

 public:
  ABP_DirectionalLight();
  static void RegisterFunctions(UClass& Class);
  UDirectionalLightComponent* GetLightComponent() const { return LightComponent.Get(); }

 private:
  bool SaveFields(USerializer* Serializer);
  bool LoadFields(const USerializer* Serializer);
  TWeakObjectPtr<UDirectionalLightComponent> LightComponent;
};
