#pragma once
// AKelvoLight: a studio light of a light rig. The content's light classes
// derive from it; they keep their own fields (placement, colour, intensity …)
// and implement the events "Load" and "Save" to read and write them.

#include "engine/core/Name.h"
#include "engine/framework/Actor.h"

class USerializer;

class AKelvoLight : public AActor {
  KELVO_CLASS(AKelvoLight, AActor)

 public:
  // Fire the content's events on the serializer's current object. False when
  // the light's class does not implement them.
  bool Load(const USerializer* Serializer);
  bool Save(USerializer* Serializer);

  // The light-type row the light was spawned from; stored as "Type".
  FName LightTypeRowName;
};
