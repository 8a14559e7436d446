#pragma once
// AController: an actor that possesses a pawn.

#include "engine/framework/Actor.h"

class APawn;

class AController : public AActor {
  KELVO_CLASS(AController, AActor)

 public:
  APawn* GetPawn() const;
  template <class T>
  T* GetPawn() const {
    return Cast<T>(GetPawn());
  }
  // Takes the pawn over from whoever controls it; null lets go of the current one.
  virtual void Possess(APawn* InPawn);
  virtual void UnPossess();

  void EndPlay(EEndPlayReason EndPlayReason) override;

 private:
  TWeakObjectPtr<APawn> Pawn;
};
