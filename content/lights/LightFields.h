#pragma once
// The fields every content light keeps in its rig entry, shared by the light
// classes' "Save" and "Load" events. Reads leave a field as it is when its key
// is missing or does not convert.
//
//   "Location"  [X, Y, Z]            the actor's location
//   "Rotation"  [Roll, Pitch, Yaw]   the actor's rotation, in degrees
//   "Color"     [R, G, B, A]         the light's colour
//   "Intensity" number
//   "CastShadows" bool
//   "AttenuationRadius" number       local lights only

class AActor;
class ULightComponentBase;
class ULocalLightComponent;
class USerializer;

namespace kelvo::content {

void SaveLightFields(const AActor& Light, const ULightComponentBase& Component, USerializer& Serializer);
void LoadLightFields(AActor& Light, ULightComponentBase& Component, const USerializer& Serializer);

void SaveLocalLightFields(const ULocalLightComponent& Component, USerializer& Serializer);
void LoadLocalLightFields(ULocalLightComponent& Component, const USerializer& Serializer);

}  // namespace kelvo::content
