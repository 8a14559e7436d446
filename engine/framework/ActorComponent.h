#pragma once
// UActorComponent: a part of an actor. A component made with an actor as its
// outer belongs to that actor; once registered with a world it begins and ends
// play with its owner and, when it can tick, ticks after its owner each frame.

#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"

class AActor;
class UWorld;
enum class EEndPlayReason : uint8;

enum ELevelTick : uint8 { LEVELTICK_TimeOnly, LEVELTICK_ViewportsOnly, LEVELTICK_All, LEVELTICK_PauseTick };

// How a component came to be; the engine's editor tools tell these apart.
enum class EComponentCreationMethod : uint8 { Native, SimpleConstructionScript, UserConstructionScript, Instance };

struct FActorComponentTickFunction {
  // Whether the component ticks at all; set in the constructor.
  bool bCanEverTick = false;
  // Whether ticking starts enabled for a component that can tick.
  bool bStartWithTickEnabled = true;
};

class UActorComponent : public UObject {
  KELVO_CLASS(UActorComponent, UObject)

 public:
  FActorComponentTickFunction PrimaryComponentTick;
  EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;

  // The actor this component is in (its outer), or null.
  AActor* GetOwner() const;
  // The world it is registered with, else its owner's.
  UWorld* GetWorld() const override;

  // Registers with the owner's world (or the given one): OnRegister runs, and
  // play begins at once when the owner is already playing. Nothing happens
  // without a world or when already registered.
  void RegisterComponent();
  void RegisterComponentWithWorld(UWorld* InWorld);
  void UnregisterComponent();
  bool IsRegistered() const noexcept { return bRegistered; }

  // Ends play, unregisters, leaves the owner and becomes garbage. (A scene
  // component first hands its children to its parent when bPromoteChildren is
  // set, and detaches them otherwise.)
  virtual void DestroyComponent(bool bPromoteChildren = false);
  bool IsBeingDestroyed() const noexcept { return bBeingDestroyed; }

  void SetComponentTickEnabled(bool bEnabled) noexcept { bTickEnabled = bEnabled; }
  bool IsComponentTickEnabled() const noexcept { return PrimaryComponentTick.bCanEverTick && bTickEnabled; }
  virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) {
    (void)DeltaTime, (void)TickType, (void)ThisTickFunction;
  }

  bool HasBegunPlay() const noexcept { return bHasBegunPlay; }
  // The owner calls these; each runs its hook at most once, while registered.
  void DispatchBeginPlay();
  void DispatchEndPlay(EEndPlayReason Reason);

  // Joins the owner's components; overrides call this first.
  void PostInitProperties() override;

 protected:
  virtual void OnRegister() {}
  virtual void OnUnregister() {}
  virtual void BeginPlay() {}
  virtual void EndPlay(EEndPlayReason Reason) { (void)Reason; }

 private:
  TWeakObjectPtr<UWorld> WorldPrivate;
  // Found once: outers never change, and components inside each other (a
  // deep tree) would otherwise walk the whole chain at every call.
  AActor* OwnerPrivate = nullptr;
  bool bRegistered = false;
  bool bTickEnabled = true;
  bool bHasBegunPlay = false;
  bool bHasEndedPlay = false;
  bool bBeingDestroyed = false;
};
