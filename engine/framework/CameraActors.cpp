/*
 * Both camera actors share one constructor, which creates a camera component of the class passed
 * in and makes it the root.
 */
#include "engine/framework/CameraActors.h"

KELVO_IMPLEMENT_CLASS(ACameraActor, "CameraActor", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(ACineCameraActor, "CineCameraActor", "/Script/CinematicCamera")

ACameraActor::ACameraActor(UClass* CameraComponentClass) {
  UCameraComponent* camera = AddComponent<UCameraComponent>(FName("CameraComponent"), CameraComponentClass);
  CameraComponent = camera;
  SetRootComponent(camera);
}
