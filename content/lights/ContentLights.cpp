/*
 * Saves and restores the studio lights' settings through a serializer. Each constructor creates
 * the light component of its kind, makes it the actor's root and keeps a weak pointer to it, while
 * RegisterFunctions binds SaveFields and LoadFields to the light events. Those methods work in
 * layers: the fields shared by all lights first, then the local-light fields where they apply,
 * then the class's own. Saving and loading use the same string keys, so a key renamed on one side
 * must be renamed on the other.
 */
#include "content/lights/ContentLights.h"

#include "content/lights/LightFields.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(ABP_PointLight, "BP_PointLight_C", "/Game/Lights/BP_PointLight")
KELVO_IMPLEMENT_CLASS(ABP_SpotLight, "BP_SpotLight_C", "/Game/Lights/BP_SpotLight")
KELVO_IMPLEMENT_CLASS(ABP_RectLight, "BP_RectLight_C", "/Game/Lights/BP_RectLight")
KELVO_IMPLEMENT_CLASS(ABP_DirectionalLight, "BP_DirectionalLight_C", "/Game/Lights/BP_DirectionalLight")

namespace {

// The light component as the actor's root, as the light blueprints have it.
template <class TComponent>
TComponent* MakeRootLight(AActor& Light) {
  // This runs from the constructors' member initialisers, before the light's own LightComponent
  // member exists, so it must work through the AActor part only.
  TComponent* Component = Light.AddComponent<TComponent>(FName("LightComponent"));
  // An actor takes its transform from its root component, so the location and rotation restored on
  // the actor also place the light.
  Light.SetRootComponent(Component);
  return Component;
}

// Registers the class's field readers and writers as the light events.
template <class TLight>
void RegisterLightEvents(UClass& Class, bool (TLight::*Save)(USerializer*), bool (TLight::*Load)(const USerializer*)) {
  // TLight is deduced from both pointers, so the two handlers must be members of the same class.
  Class.AddMemberFunction("Save", Save);
  Class.AddMemberFunction("Load", Load);
}

// Point and spot lights share this function. It writes the local-light fields itself, so its
// callers do not call SaveLocalLightFields as well.
void SavePointFields(const UPointLightComponent& Component, USerializer& Serializer) {
  kelvo::content::SaveLocalLightFields(Component, Serializer);
  Serializer.WriteFloat("SourceRadius", Component.SourceRadius);
  Serializer.WriteFloat("SoftSourceRadius", Component.SoftSourceRadius);
  Serializer.WriteFloat("SourceLength", Component.SourceLength);
}

void LoadPointFields(UPointLightComponent& Component, const USerializer& Serializer) {
  kelvo::content::LoadLocalLightFields(Component, Serializer);
  // The component's fields are passed as the output arguments, so an entry that holds just
  // "SourceRadius" changes that one and leaves the soft radius and the length alone.
  Serializer.ReadFloat("SourceRadius", Component.SourceRadius);
  Serializer.ReadFloat("SoftSourceRadius", Component.SoftSourceRadius);
  Serializer.ReadFloat("SourceLength", Component.SourceLength);
}

}  // namespace

// ---- point

ABP_PointLight::ABP_PointLight() : LightComponent(MakeRootLight<UPointLightComponent>(*this)) {}

void ABP_PointLight::RegisterFunctions(UClass& Class) {
  // The handlers are private, so their addresses have to be taken here, inside the class, before
  // the file-local helper can bind them.
  RegisterLightEvents(Class, &ABP_PointLight::SaveFields, &ABP_PointLight::LoadFields);
}

bool ABP_PointLight::SaveFields(USerializer* Serializer) {
  UPointLightComponent* Component = GetLightComponent();
  // The weak pointer yields null once the component is gone. Checking before the first write means
  // that false leaves the serializer untouched.
  if (!Serializer || !Component) return false;
  kelvo::content::SaveLightFields(*this, *Component, *Serializer);
  SavePointFields(*Component, *Serializer);
  return true;
}

bool ABP_PointLight::LoadFields(const USerializer* Serializer) {
  UPointLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  kelvo::content::LoadLightFields(*this, *Component, *Serializer);
  LoadPointFields(*Component, *Serializer);
  // True means the reads were attempted, not that every key was found: the results of the single
  // reads are not looked at.
  return true;
}

// ---- spot

ABP_SpotLight::ABP_SpotLight() : LightComponent(MakeRootLight<USpotLightComponent>(*this)) {}

void ABP_SpotLight::RegisterFunctions(UClass& Class) {
  RegisterLightEvents(Class, &ABP_SpotLight::SaveFields, &ABP_SpotLight::LoadFields);
}

bool ABP_SpotLight::SaveFields(USerializer* Serializer) {
  USpotLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  kelvo::content::SaveLightFields(*this, *Component, *Serializer);
  // A spot light component is accepted as a point light component here, so only the two cone
  // angles remain to be written.
  SavePointFields(*Component, *Serializer);
  Serializer->WriteFloat("InnerConeAngle", Component->InnerConeAngle);
  Serializer->WriteFloat("OuterConeAngle", Component->OuterConeAngle);
  return true;
}

bool ABP_SpotLight::LoadFields(const USerializer* Serializer) {
  USpotLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  kelvo::content::LoadLightFields(*this, *Component, *Serializer);
  LoadPointFields(*Component, *Serializer);
  // The angles are read independently: an entry with just "OuterConeAngle" leaves the inner angle
  // at its present value.
  Serializer->ReadFloat("InnerConeAngle", Component->InnerConeAngle);
  Serializer->ReadFloat("OuterConeAngle", Component->OuterConeAngle);
  return true;
}

// ---- rect

ABP_RectLight::ABP_RectLight() : LightComponent(MakeRootLight<URectLightComponent>(*this)) {}

void ABP_RectLight::RegisterFunctions(UClass& Class) {
  RegisterLightEvents(Class, &ABP_RectLight::SaveFields, &ABP_RectLight::LoadFields);
}

bool ABP_RectLight::SaveFields(USerializer* Serializer) {
  URectLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  kelvo::content::SaveLightFields(*this, *Component, *Serializer);
  // A rect light describes its source by width and height instead of radius and length, so it
  // calls the local-light function directly and not SavePointFields.
  kelvo::content::SaveLocalLightFields(*Component, *Serializer);
  Serializer->WriteFloat("SourceWidth", Component->SourceWidth);
  Serializer->WriteFloat("SourceHeight", Component->SourceHeight);
  Serializer->WriteFloat("BarnDoorAngle", Component->BarnDoorAngle);
  Serializer->WriteFloat("BarnDoorLength", Component->BarnDoorLength);
  return true;
}

bool ABP_RectLight::LoadFields(const USerializer* Serializer) {
  URectLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  kelvo::content::LoadLightFields(*this, *Component, *Serializer);
  // Pairs with the call in SaveFields; without it the saved "AttenuationRadius" would not be
  // restored.
  kelvo::content::LoadLocalLightFields(*Component, *Serializer);
  Serializer->ReadFloat("SourceWidth", Component->SourceWidth);
  Serializer->ReadFloat("SourceHeight", Component->SourceHeight);
  Serializer->ReadFloat("BarnDoorAngle", Component->BarnDoorAngle);
  Serializer->ReadFloat("BarnDoorLength", Component->BarnDoorLength);
  return true;
}

// ---- directional

ABP_DirectionalLight::ABP_DirectionalLight() : LightComponent(MakeRootLight<UDirectionalLightComponent>(*this)) {}

void ABP_DirectionalLight::RegisterFunctions(UClass& Class) {
  RegisterLightEvents(Class, &ABP_DirectionalLight::SaveFields, &ABP_DirectionalLight::LoadFields);
}

bool ABP_DirectionalLight::SaveFields(USerializer* Serializer) {
  UDirectionalLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  kelvo::content::SaveLightFields(*this, *Component, *Serializer);
  // A directional light has no attenuation radius, so the local-light layer is left out on both
  // saving and loading.
  Serializer->WriteFloat("LightSourceAngle", Component->LightSourceAngle);
  return true;
}

bool ABP_DirectionalLight::LoadFields(const USerializer* Serializer) {
  UDirectionalLightComponent* Component = GetLightComponent();
  if (!Serializer || !Component) return false;
  // This restores the actor's location too, although only the rotation decides where a directional
  // light shines.
  kelvo::content::LoadLightFields(*this, *Component, *Serializer);
  Serializer->ReadFloat("LightSourceAngle", Component->LightSourceAngle);
  return true;
}
