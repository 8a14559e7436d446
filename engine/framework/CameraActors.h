#pragma once
// ACameraActor and ACineCameraActor: actors that are a camera, with the
// camera component as their root.

#include "engine/framework/Actor.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/CineCameraComponent.h"

class ACameraActor : public AActor {
  KELVO_CLASS(ACameraActor, AActor)

 public:
  ACameraActor() : ACameraActor(UCameraComponent::StaticClass()) {}

  UCameraComponent* GetCameraComponent() const { return CameraComponent.Get(); }

 protected:
  // Subclasses choose the camera component's class.
  explicit ACameraActor(UClass* CameraComponentClass);

 private:
  TWeakObjectPtr<UCameraComponent> CameraComponent;
};

class ACineCameraActor : public ACameraActor {
  KELVO_CLASS(ACineCameraActor, ACameraActor)

 public:
  ACineCameraActor() : ACameraActor(UCineCameraComponent::StaticClass()) {}

  UCineCameraComponent* GetCineCameraComponent() const { return Cast<UCineCameraComponent>(GetCameraComponent()); }
};
