#pragma once
// APawn: an actor a controller can possess.

#include "engine/framework/Actor.h"

class AController;

class APawn : public AActor {
  KELVO_CLASS(APawn, AActor)

 public:
  AController* GetController() const;
  template <class T>
  T* GetController() const {
    return Cast<T>(GetController());
  }
  bool IsPawnControlled() const { return GetController() != nullptr; }

  // Told by the controller.
  virtual void PossessedBy(AController* NewController);
  virtual void UnPossessed();

 private:
  TWeakObjectPtr<AController> Controller;
};
