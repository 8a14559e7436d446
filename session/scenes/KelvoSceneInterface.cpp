/*
 * Calls the events of a scene's script by name, with each signature spelled out at the call.
 */
#include "session/scenes/KelvoSceneInterface.h"

#include "engine/framework/Actor.h"
#include "engine/framework/Volume.h"
#include "engine/object/Object.h"

void IKelvoSceneInterface::Execute_GetMinAndMaxVolumes(UObject* Object, AVolume*& MinVolume, AVolume*& MaxVolume) {
  if (!IsValid(Object)) return;
  Object->CallFunctionByName<void(AVolume*&, AVolume*&)>("GetMinAndMaxVolumes", MinVolume, MaxVolume);
}

std::vector<AActor*> IKelvoSceneInterface::Execute_GetZoomFitActors(UObject* Object) {
  if (!IsValid(Object)) return {};
  // An absent event yields no value, which value_or turns into an empty list.
  return Object->CallFunctionByName<std::vector<AActor*>()>("GetZoomFitActors").value_or(std::vector<AActor*>());
}
