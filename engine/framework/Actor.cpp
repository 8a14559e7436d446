/*
 * Carries out an actor's life cycle, tracks the components it owns and answers for its placement,
 * which is wholly that of the root component. Components join the set through AddOwnedComponent
 * while they are being set up and leave through RemoveOwnedComponent when destroyed. The set is a
 * list of weak pointers in creation order plus a map from identity to list index, and the two must
 * change together. A spawn places the root, then registers the components; begin and end play are
 * passed on to them afterwards. Loops over GetComponents walk a copied list, so hooks that add or
 * remove components do not disturb the iteration.
 */
#include "engine/framework/Actor.h"

#include <algorithm>

#include "engine/framework/PrimitiveComponent.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(AActor, "Actor", "/Script/Engine")

UWorld* AActor::GetWorld() const { return GetTypedOuter<UWorld>(); }

// Read here rather than at construction, so a value set by a derived constructor counts. It also
// replaces what SetActorTickEnabled stored before this call.
void AActor::PostActorCreated() { bTickEnabled = PrimaryActorTick.bStartWithTickEnabled; }

void AActor::DispatchBeginPlay() {
  if (bActorHasBegunPlay || bBeingDestroyed) return;
  // Set before any hook runs: a nested call returns at once, and a component registered during the
  // loop or in BeginPlay, which the copied list lacks, sees a playing owner and begins play by
  // itself.
  bActorHasBegunPlay = true;
  // Components are ready before the actor's own play starts.
  for (UActorComponent* component : GetComponents()) component->DispatchBeginPlay();
  BeginPlay();
}

void AActor::DispatchEndPlay(EEndPlayReason EndPlayReason) {
  // An actor that never began play gets no EndPlay, and neither do its components through this
  // call.
  if (!bActorHasBegunPlay || bActorHasEndedPlay) return;
  bActorHasEndedPlay = true;
  // The reverse of the start: the actor's hook runs before end play is passed to its components.
  EndPlay(EndPlayReason);
  for (UActorComponent* component : GetComponents()) component->DispatchEndPlay(EndPlayReason);
}

bool AActor::Destroy() {
  if (bBeingDestroyed) return false;
  // In a world, the world does the removal and its answer is returned; the steps below serve an
  // actor outside any world.
  if (UWorld* world = GetWorld()) return world->DestroyActor(this);
  DestroyComponentsForActorDestroy();
  bBeingDestroyed = true;
  MarkAsGarbage();
  return true;
}

void AActor::DestroyComponentsForActorDestroy() {
  bDestroyingComponents = true;
  // Each DestroyComponent calls back into RemoveOwnedComponent, which may compact OwnedComponents
  // in the middle of this loop; only the copied list makes that harmless.
  for (UActorComponent* component : GetComponents()) component->DestroyComponent();
  bDestroyingComponents = false;
  OwnedComponents.clear();
  OwnedComponentPlaces.clear();
  EmptyComponentPlaces = 0;
  RootComponent.Reset();
}

// ---- components

namespace {

// An object's identity: a later object in the same slot has another serial.
uint64 IdentityOf(const UObject* Object) {
  // The index fills the high 32 bits and the serial the low ones: index 5 with serial 2 gives
  // 0x0000000500000002. Object must not be null.
  return uint64(Object->GetUniqueID()) << 32 | FUObjectArray::Get().SerialOf(Object);
}

}  // namespace

void AActor::AddOwnedComponent(UActorComponent* Component) {
  if (!Component || !::IsValid(Component)) return;
  // The size before the append is the index the new entry will get. A component already in the map
  // inserts nothing, so it is not listed twice.
  if (OwnedComponentPlaces.try_emplace(IdentityOf(Component), OwnedComponents.size()).second)
    OwnedComponents.emplace_back(Component);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component) {
  if (Component) {
    if (const auto found = OwnedComponentPlaces.find(IdentityOf(Component)); found != OwnedComponentPlaces.end()) {
      // The place is emptied, not erased, because erasing would shift later entries and make their
      // indices in the map wrong.
      OwnedComponents[found->second].Reset();
      OwnedComponentPlaces.erase(found);
      ++EmptyComponentPlaces;
    }
  }
  // Compacts once more than half the places are empty. With four components, the second removal
  // gives 4 > 4 and leaves the list alone; the third gives 6 > 4 and shrinks it to one entry.
  if (EmptyComponentPlaces * 2 > OwnedComponents.size()) CompactOwnedComponents();
  if (RootComponent.IsStale() || RootComponent.Get() == Component) RootComponent.Reset();
}

void AActor::CompactOwnedComponents() {
  // Components gone without being removed (garbage) go too.
  std::erase_if(OwnedComponents, [](const TWeakObjectPtr<UActorComponent>& c) { return !c.IsValid(); });
  // Survivors keep their order but move down, so each index is computed anew: in [empty, empty,
  // C], C goes from place 2 to place 0.
  OwnedComponentPlaces.clear();
  for (std::size_t i = 0; i < OwnedComponents.size(); ++i)
    OwnedComponentPlaces.emplace(IdentityOf(OwnedComponents[i].Get()), i);
  EmptyComponentPlaces = 0;
}

bool AActor::SetRootComponent(USceneComponent* NewRootComponent) {
  // Null passes and clears the root. A component of another actor is refused and the present root
  // stays.
  if (NewRootComponent && NewRootComponent->GetOwner() != this) return false;
  RootComponent = NewRootComponent;
  return true;
}

void AActor::RegisterAllComponents() {
  // The root goes first wherever it stands in creation order. The loop meets it again, and that
  // second call returns early because it is already registered.
  if (USceneComponent* root = GetRootComponent()) root->RegisterComponent();
  for (UActorComponent* component : GetComponents()) component->RegisterComponent();
}

void AActor::UnregisterAllComponents() {
  for (UActorComponent* component : GetComponents()) component->UnregisterComponent();
}

// The root's own location and rotation are replaced, while scales multiply per axis: a root scale
// of (2, 2, 2) spawned with (1, 1, 3) becomes (2, 2, 6).
void AActor::InitializeForSpawn(const FTransform& SpawnTransform) {
  // The spawn transform places the root; its scale multiplies the root's own.
  if (USceneComponent* root = GetRootComponent())
    root->SetWorldTransform(FTransform(SpawnTransform.GetRotation(), SpawnTransform.GetLocation(),
                                       root->GetRelativeScale3D() * SpawnTransform.GetScale3D()));
  // Must precede registration: a component that AddComponent makes inside an OnRegister hook is
  // absent from the copied list and is registered only because this flag is already set.
  bActorInitialized = true;
  RegisterAllComponents();
}

// ---- placement

FTransform AActor::GetActorTransform() const {
  const USceneComponent* root = GetRootComponent();
  return root ? root->GetComponentTransform() : FTransform::Identity();
}
FVector AActor::GetActorLocation() const { return GetActorTransform().GetLocation(); }
FRotator AActor::GetActorRotation() const { return GetActorTransform().Rotator(); }
FQuat AActor::GetActorQuat() const { return GetActorTransform().GetRotation(); }
FVector AActor::GetActorScale3D() const { return GetActorTransform().GetScale3D(); }
FVector AActor::GetActorForwardVector() const { return GetActorTransform().GetUnitAxis(EAxis::X); }
FVector AActor::GetActorRightVector() const { return GetActorTransform().GetUnitAxis(EAxis::Y); }
FVector AActor::GetActorUpVector() const { return GetActorTransform().GetUnitAxis(EAxis::Z); }

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult,
                              ETeleportType Teleport) {
  USceneComponent* root = GetRootComponent();
  if (!root) return false;
  // The result only tells that a root exists; what the move itself did is not reported here.
  root->SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
  return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport) {
  USceneComponent* root = GetRootComponent();
  if (!root) return false;
  root->SetWorldRotation(NewRotation, false, nullptr, Teleport);
  return true;
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport) {
  USceneComponent* root = GetRootComponent();
  if (!root) return false;
  root->SetWorldRotation(NewRotation, false, nullptr, Teleport);
  return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep,
                                         FHitResult* OutSweepHitResult, ETeleportType Teleport) {
  USceneComponent* root = GetRootComponent();
  if (!root) return false;
  root->SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, OutSweepHitResult, Teleport);
  return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult,
                               ETeleportType Teleport) {
  USceneComponent* root = GetRootComponent();
  if (!root) return false;
  root->SetWorldTransform(NewTransform, bSweep, OutSweepHitResult, Teleport);
  return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D) {
  if (USceneComponent* root = GetRootComponent()) root->SetWorldScale3D(NewScale3D);
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent) const {
  // Starts out invalid and becomes valid with the first box added, which is how the end of the
  // method knows whether anything counted. Boxes spanning 0 to 2 and 4 to 10 on an axis join to 0
  // to 10, so origin 5 and half size 5.
  FBox box;
  for (const UPrimitiveComponent* primitive : GetComponents<UPrimitiveComponent>())
    if (primitive->IsRegistered() && (!bOnlyCollidingComponents || primitive->IsCollisionEnabled()))
      box += primitive->Bounds.GetBox();
  if (box.IsValid) {
    box.GetCenterAndExtents(OutOrigin, OutBoxExtent);
  } else {
    OutOrigin = OutBoxExtent = FVector::ZeroVector();
  }
}

// ---- attachment

bool AActor::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules) {
  USceneComponent* root = GetRootComponent();
  return root && root->AttachToComponent(Parent, AttachmentRules);
}

bool AActor::AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules) {
  // A parent actor without a root hands a null Parent on to the root's own AttachToComponent.
  return ParentActor && AttachToComponent(ParentActor->GetRootComponent(), AttachmentRules);
}

void AActor::DetachFromActor(const FDetachmentTransformRules& DetachmentRules) {
  if (USceneComponent* root = GetRootComponent()) root->DetachFromComponent(DetachmentRules);
}

AActor* AActor::GetAttachParentActor() const {
  const USceneComponent* root = GetRootComponent();
  return root ? root->GetAttachParentActor() : nullptr;
}

void AActor::GetAttachedActors(std::vector<AActor*>& OutActors, bool bResetArray) const {
  if (bResetArray) OutActors.clear();
  for (const USceneComponent* component : GetComponents<USceneComponent>())
    for (const USceneComponent* child : component->GetAttachChildren()) {
      AActor* other = child->GetOwner();
      // Children belonging to this same actor are skipped. The search covers the whole array, so
      // with bResetArray false the actors already in it are not repeated either.
      if (other && other != this && std::find(OutActors.begin(), OutActors.end(), other) == OutActors.end())
        OutActors.push_back(other);
    }
}
