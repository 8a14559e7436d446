#pragma once
// AActor: an object placed in a world. The world spawns it, starts its play,
// ticks it when it can tick and ends its play when it leaves.

#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"

class UWorld;

enum class EEndPlayReason : uint8 { Destroyed, LevelTransition, EndPlayInEditor, RemovedFromWorld, Quit };

struct FActorTickFunction {
  // Whether the actor ticks at all; set in the constructor.
  bool bCanEverTick = false;
  // Whether ticking starts enabled for an actor that can tick.
  bool bStartWithTickEnabled = true;
};

class AActor : public UObject {
  KELVO_CLASS(AActor, UObject)

 public:
  FActorTickFunction PrimaryActorTick;

  // Spawned actors live inside their world, so the outer chain finds it.
  UWorld* GetWorld() const override;

  // Play. The world calls DispatchBeginPlay and DispatchEndPlay, each of which
  // runs its hook at most once.
  virtual void BeginPlay() {}
  virtual void EndPlay(EEndPlayReason EndPlayReason) { (void)EndPlayReason; }
  virtual void Tick(float DeltaSeconds) { (void)DeltaSeconds; }
  void DispatchBeginPlay();
  void DispatchEndPlay(EEndPlayReason EndPlayReason);
  bool HasActorBegunPlay() const noexcept { return bActorHasBegunPlay; }
  bool HasActorEndedPlay() const noexcept { return bActorHasEndedPlay; }

  void SetActorTickEnabled(bool bEnabled) noexcept { bTickEnabled = bEnabled; }
  bool IsActorTickEnabled() const noexcept { return PrimaryActorTick.bCanEverTick && bTickEnabled; }

  // Ends play, leaves the world and becomes garbage. False when it already has.
  virtual bool Destroy();
  bool IsActorBeingDestroyed() const noexcept { return bBeingDestroyed; }

  bool IsHidden() const noexcept { return bHidden; }
  virtual void SetActorHiddenInGame(bool bNewHidden) { bHidden = bNewHidden; }

  AActor* GetOwner() const { return Owner.Get(); }
  void SetOwner(AActor* NewOwner) { Owner = NewOwner; }

  // Called by the world once it has given the actor its name and place.
  virtual void PostActorCreated();

 private:
  friend class UWorld;
  TWeakObjectPtr<AActor> Owner;
  bool bActorHasBegunPlay = false;
  bool bActorHasEndedPlay = false;
  bool bTickEnabled = true;
  bool bHidden = false;
  bool bBeingDestroyed = false;
};
