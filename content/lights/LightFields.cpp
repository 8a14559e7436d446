/*
 * Moves the common light settings between a light and a serializer. Placement goes through the
 * actor's getters and setters, while the other values are read from and written to the component's
 * fields directly.
 */
#include "content/lights/LightFields.h"

#include "engine/framework/Actor.h"
#include "engine/framework/LightComponent.h"
#include "session/Serializer.h"

namespace kelvo::content {

void SaveLightFields(const AActor& Light, const ULightComponentBase& Component, USerializer& Serializer) {
  Serializer.WriteVector("Location", Light.GetActorLocation());
  const FRotator Rotation = Light.GetActorRotation();
  Serializer.WriteVector("Rotation", FVector(Rotation.Roll, Rotation.Pitch, Rotation.Yaw));
  Serializer.WriteColor("Color", Component.LightColor);
  Serializer.WriteFloat("Intensity", Component.Intensity);
  Serializer.WriteBool("CastShadows", Component.CastShadows);
}

void LoadLightFields(AActor& Light, ULightComponentBase& Component, const USerializer& Serializer) {
  // Starts from the current location, and the setter is called only if the read succeeds, so an
  // entry without the key does not move the light.
  FVector Location = Light.GetActorLocation();
  if (Serializer.ReadVector("Location", Location)) Light.SetActorLocation(Location);
  const FRotator Current = Light.GetActorRotation();
  FVector Rotation(Current.Roll, Current.Pitch, Current.Yaw);
  // The stored order is roll, pitch, yaw, but the constructor takes pitch, yaw, roll: a stored
  // [10, 20, 30] becomes FRotator(20, 30, 10).
  if (Serializer.ReadVector("Rotation", Rotation)) Light.SetActorRotation(FRotator(Rotation.Y, Rotation.Z, Rotation.X));
  Serializer.ReadColor("Color", Component.LightColor);
  Serializer.ReadFloat("Intensity", Component.Intensity);
  Serializer.ReadBool("CastShadows", Component.CastShadows);
}

void SaveLocalLightFields(const ULocalLightComponent& Component, USerializer& Serializer) {
  Serializer.WriteFloat("AttenuationRadius", Component.AttenuationRadius);
}

void LoadLocalLightFields(ULocalLightComponent& Component, const USerializer& Serializer) {
  Serializer.ReadFloat("AttenuationRadius", Component.AttenuationRadius);
}

}  // namespace kelvo::content
