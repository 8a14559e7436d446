#pragma once
// AActor: an object placed in a world. The world spawns it, starts its play,
// ticks it when it can tick and ends its play when it leaves. Its components
// are objects inside it; the root component's world transform is the actor's.

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/core/Types.h"
#include "engine/framework/SceneComponent.h"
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
  // The actor layers it belongs to (render passes pick actors by layer).
  std::vector<FName> Layers;

  // Spawned actors live inside their world, so the outer chain finds it.
  UWorld* GetWorld() const override;

  // Play. The world calls DispatchBeginPlay and DispatchEndPlay, each of which
  // runs its hook at most once; the registered components follow the actor.
  virtual void BeginPlay() {}
  virtual void EndPlay(EEndPlayReason EndPlayReason) { (void)EndPlayReason; }
  virtual void Tick(float DeltaSeconds) { (void)DeltaSeconds; }
  void DispatchBeginPlay();
  void DispatchEndPlay(EEndPlayReason EndPlayReason);
  bool HasActorBegunPlay() const noexcept { return bActorHasBegunPlay; }
  bool HasActorEndedPlay() const noexcept { return bActorHasEndedPlay; }

  void SetActorTickEnabled(bool bEnabled) noexcept { bTickEnabled = bEnabled; }
  bool IsActorTickEnabled() const noexcept { return PrimaryActorTick.bCanEverTick && bTickEnabled; }

  // Ends play, destroys its components, leaves the world and becomes garbage.
  // False when it already has.
  virtual bool Destroy();
  bool IsActorBeingDestroyed() const noexcept { return bBeingDestroyed; }

  bool IsHidden() const noexcept { return bHidden; }
  virtual void SetActorHiddenInGame(bool bNewHidden) { bHidden = bNewHidden; }
  // Whether its primitive components may collide at all.
  void SetActorEnableCollision(bool bNewActorEnableCollision) noexcept {
    bActorEnableCollision = bNewActorEnableCollision;
  }
  bool GetActorEnableCollision() const noexcept { return bActorEnableCollision; }

  AActor* GetOwner() const { return Owner.Get(); }
  void SetOwner(AActor* NewOwner) { Owner = NewOwner; }

  // Called by the world once it has given the actor its name and place and
  // registered its components.
  virtual void PostActorCreated();

  // ---- components
  // Makes a component of class T (or Class, derived from T) inside this
  // actor, named Name or uniquely. In the constructor this is how an actor
  // builds its parts; on an actor already in a world the component is also
  // registered. Null when the name is taken or the class does not fit.
  template <class T>
  T* AddComponent(FName Name = NAME_None, UClass* Class = nullptr) {
    if (!Name.IsNone() && FUObjectArray::Get().FindObject(this, Name)) return nullptr;
    T* component = NewObject<T>(this, Class, std::move(Name));
    if (component && bActorInitialized) component->RegisterComponent();
    return component;
  }
  // Live components of class T, in creation order.
  template <class T = UActorComponent>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const TWeakObjectPtr<UActorComponent>& c : OwnedComponents)
      if (T* t = Cast<T>(c.Get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindComponentByClass() const {
    for (const TWeakObjectPtr<UActorComponent>& c : OwnedComponents)
      if (T* t = Cast<T>(c.Get())) return t;
    return nullptr;
  }
  // Only a component of this actor (or null) can be the root.
  bool SetRootComponent(USceneComponent* NewRootComponent);
  USceneComponent* GetRootComponent() const { return RootComponent.Get(); }
  void RegisterAllComponents();
  void UnregisterAllComponents();
  // While the actor destroys all its components at once.
  bool AreComponentsBeingDestroyed() const noexcept { return bDestroyingComponents; }

  // ---- placement (that of the root component; identity without one)
  FTransform GetActorTransform() const;
  FVector GetActorLocation() const;
  FRotator GetActorRotation() const;
  FQuat GetActorQuat() const;
  FVector GetActorScale3D() const;
  FVector GetActorForwardVector() const;
  FVector GetActorRightVector() const;
  FVector GetActorUpVector() const;
  // False without a root component. Nothing collides, so a sweep never stops a move.
  bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
  bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
  bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
  bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                   FHitResult* OutSweepHitResult = nullptr,
                                   ETeleportType Teleport = ETeleportType::None);
  bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                         ETeleportType Teleport = ETeleportType::None);
  void SetActorScale3D(const FVector& NewScale3D);

  // The box around its registered primitive components (only those that
  // collide, when asked), as centre and half size; zero for none.
  void GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent) const;

  // ---- attachment of the root to another actor's component
  bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules);
  bool AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules);
  void DetachFromActor(const FDetachmentTransformRules& DetachmentRules);
  AActor* GetAttachParentActor() const;
  // Actors attached directly to one of its components, each once.
  void GetAttachedActors(std::vector<AActor*>& OutActors, bool bResetArray = true) const;

 private:
  friend class UWorld;
  friend class UActorComponent;
  void AddOwnedComponent(UActorComponent* Component);
  void RemoveOwnedComponent(UActorComponent* Component);
  // The world's spawn: place the root, register the components.
  void InitializeForSpawn(const FTransform& SpawnTransform);
  void DestroyComponentsForActorDestroy();
  void CompactOwnedComponents();

  TWeakObjectPtr<AActor> Owner;
  TWeakObjectPtr<USceneComponent> RootComponent;
  // In creation order; a removed component leaves an empty place, and the
  // places go all at once when they are half of them, so that removing one
  // stays constant time (amortised) however many the actor owns.
  std::vector<TWeakObjectPtr<UActorComponent>> OwnedComponents;
  std::size_t EmptyComponentPlaces = 0;
  // The place in OwnedComponents of each by identity (index and serial).
  std::unordered_map<uint64, std::size_t> OwnedComponentPlaces;
  bool bActorHasBegunPlay = false;
  bool bActorHasEndedPlay = false;
  bool bTickEnabled = true;
  bool bHidden = false;
  bool bActorEnableCollision = true;
  bool bActorInitialized = false;
  bool bBeingDestroyed = false;
  bool bDestroyingComponents = false;
};
