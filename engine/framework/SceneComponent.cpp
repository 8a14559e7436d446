/*
 * Places components in a tree. Each stores its location, rotation and scale relative to its attach
 * parent, and ComponentToWorld and Bounds are derived from these. Relative setters write the
 * stored values and call UpdateComponentToWorld, which at once recomputes the component and what
 * is attached below it. World setters convert into the parent's space first and then do the same,
 * so they rely on the parent's ComponentToWorld being current. Attaching and detaching edit both
 * ends of a link: the child's AttachParent and the parent's AttachChildren, where AttachPlace
 * holds the child's index so that it is removed without a search.
 */
#include "engine/framework/SceneComponent.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/Actor.h"

KELVO_IMPLEMENT_CLASS(USceneComponent, "SceneComponent", "/Script/Engine")

namespace {

// The setters move without sweeping and ignore the sweep flag. A hit result passed in is reset, so
// that it cannot show a hit left from an earlier call; null is accepted.
void ClearHit(FHitResult* OutSweepHitResult) {
  if (OutSweepHitResult) *OutSweepHitResult = FHitResult();
}

}  // namespace

FTransform USceneComponent::GetRelativeTransform() const {
  return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D);
}

// ---- relative placement

void USceneComponent::SetRelativeLocation(const FVector& NewLocation, bool, FHitResult* OutSweepHitResult,
                                          ETeleportType) {
  ClearHit(OutSweepHitResult);
  RelativeLocation = NewLocation;
  UpdateComponentToWorld();
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation, bool, FHitResult* OutSweepHitResult,
                                          ETeleportType) {
  SetRelativeRotationExact(NewRotation.GetNormalized(), false, OutSweepHitResult);
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation, bool, FHitResult* OutSweepHitResult,
                                          ETeleportType) {
  // The quaternion is brought to unit length before the conversion, and the resulting angles are
  // normalized afterwards.
  SetRelativeRotationExact(NewRotation.GetNormalized().Rotator().GetNormalized(), false, OutSweepHitResult);
}

// Stores the angles as given: a yaw of 370 stays 370, where SetRelativeRotation would normalize it
// first.
void USceneComponent::SetRelativeRotationExact(const FRotator& NewRotation, bool, FHitResult* OutSweepHitResult,
                                               ETeleportType) {
  ClearHit(OutSweepHitResult);
  RelativeRotation = NewRotation;
  UpdateComponentToWorld();
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool,
                                                     FHitResult* OutSweepHitResult, ETeleportType) {
  // Both values are written before the one update, so the subtree is recomputed once and not left
  // halfway between the two.
  ClearHit(OutSweepHitResult);
  RelativeLocation = NewLocation;
  RelativeRotation = NewRotation.GetNormalized();
  UpdateComponentToWorld();
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D) {
  RelativeScale3D = NewScale3D;
  UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool, FHitResult* OutSweepHitResult,
                                           ETeleportType) {
  ClearHit(OutSweepHitResult);
  RelativeLocation = NewTransform.GetLocation();
  RelativeRotation = NewTransform.Rotator().GetNormalized();
  RelativeScale3D = NewTransform.GetScale3D();
  UpdateComponentToWorld();
}

void USceneComponent::AddRelativeLocation(const FVector& DeltaLocation, bool, FHitResult* OutSweepHitResult,
                                          ETeleportType) {
  SetRelativeLocation(RelativeLocation + DeltaLocation, false, OutSweepHitResult);
}

// Adds pitch, yaw and roll separately; AddLocalRotation below composes the two rotations instead.
void USceneComponent::AddRelativeRotation(const FRotator& DeltaRotation, bool, FHitResult* OutSweepHitResult,
                                          ETeleportType) {
  SetRelativeRotation(RelativeRotation + DeltaRotation, false, OutSweepHitResult);
}

void USceneComponent::AddLocalRotation(const FRotator& DeltaRotation, bool, FHitResult* OutSweepHitResult,
                                       ETeleportType) {
  // With the stored rotation on the left, the delta turns about the component's own axes; swapped,
  // it would turn about the parent's.
  SetRelativeRotation(RelativeRotation.Quaternion() * DeltaRotation.Quaternion(), false, OutSweepHitResult);
}

// ---- world placement

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool, FHitResult* OutSweepHitResult, ETeleportType) {
  const USceneComponent* parent = GetAttachParent();
  // The inverse of the parent's world transform turns a world point into a relative one: under an
  // unrotated, unscaled parent at X 4, world X 10 is stored as 6.
  SetRelativeLocation(parent ? parent->ComponentToWorld.InverseTransformPosition(NewLocation) : NewLocation, false,
                      OutSweepHitResult);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation, bool, FHitResult* OutSweepHitResult,
                                       ETeleportType) {
  // Without a parent the angles are kept as given (normalized), not rebuilt from a quaternion.
  if (!GetAttachParent())
    SetRelativeRotation(NewRotation, false, OutSweepHitResult);
  else
    SetWorldRotation(NewRotation.Quaternion(), false, OutSweepHitResult);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool, FHitResult* OutSweepHitResult, ETeleportType) {
  const USceneComponent* parent = GetAttachParent();
  // World rotation is the parent's times the relative one, so the parent's inverse must stand on
  // the left to cancel it.
  SetRelativeRotation(parent ? parent->GetComponentQuat().Inverse() * NewRotation : NewRotation, false,
                      OutSweepHitResult);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale) {
  const USceneComponent* parent = GetAttachParent();
  // Scales divide axis by axis: a world scale of 6 under a parent scaled by 2 is stored as 3.
  SetRelativeScale3D(parent ? NewScale * FTransform::GetSafeScaleReciprocal(parent->GetComponentScale()) : NewScale);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool,
                                                  FHitResult* OutSweepHitResult, ETeleportType) {
  const USceneComponent* parent = GetAttachParent();
  if (!parent) {
    SetRelativeLocationAndRotation(NewLocation, NewRotation, false, OutSweepHitResult);
    return;
  }
  // Writes the fields directly, because calling the location and rotation setters in turn would
  // walk the subtree twice.
  ClearHit(OutSweepHitResult);
  RelativeLocation = parent->ComponentToWorld.InverseTransformPosition(NewLocation);
  RelativeRotation = (parent->GetComponentQuat().Inverse() * NewRotation.Quaternion()).Rotator().GetNormalized();
  UpdateComponentToWorld();
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool, FHitResult* OutSweepHitResult,
                                        ETeleportType) {
  const USceneComponent* parent = GetAttachParent();
  SetRelativeTransform(parent ? NewTransform.GetRelativeTransform(parent->ComponentToWorld) : NewTransform, false,
                       OutSweepHitResult);
}

void USceneComponent::AddWorldOffset(const FVector& DeltaLocation, bool, FHitResult* OutSweepHitResult, ETeleportType) {
  // The offset runs along the world axes; SetWorldLocation then turns the sum into the parent's
  // space.
  SetWorldLocation(GetComponentLocation() + DeltaLocation, false, OutSweepHitResult);
}

void USceneComponent::UpdateComponentToWorld() {
  // Parents before children with an explicit stack: a deep chain of
  // components cannot exhaust the call stack. Attachment refuses loops, so this ends.
  std::vector<USceneComponent*> pending{this};
  while (!pending.empty()) {
    USceneComponent* component = pending.back();
    pending.pop_back();
    const USceneComponent* parent = component->GetAttachParent();
    // The relative transform applies first, then the parent's: relative X 3 under an unrotated
    // parent at X 10 with scale 2 gives world X 16. The parent's value is already current, since
    // children are pushed only after it is computed.
    component->ComponentToWorld =
        parent ? component->GetRelativeTransform() * parent->ComponentToWorld : component->GetRelativeTransform();
    component->UpdateBounds();
    // Dead entries must go first, because the loop below pushes child.Get() without a null check.
    component->PruneChildren();
    for (const TWeakObjectPtr<USceneComponent>& child : component->AttachChildren) pending.push_back(child.Get());
  }
}

// Gives a component its bounds even if it is never moved afterwards.
void USceneComponent::PostInitProperties() {
  Super::PostInitProperties();
  UpdateBounds();
}

// Call this whenever the shape changes without a move, as the procedural mesh does; a move gets
// here through UpdateComponentToWorld.
void USceneComponent::UpdateBounds() { Bounds = CalcBounds(ComponentToWorld); }

// A plain scene component has no shape, so its bounds are a point of zero size.
FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const {
  return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector(), 0);
}

// ---- attachment

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules) {
  if (!IsValid(Parent)) return false;
  // Only a component with children of its own can close a loop: a fresh one
  // skips the walk up the parent's chain, which keeps deep trees linear.
  if (Parent == this || (!AttachChildren.empty() && Parent->IsAttachedTo(this))) {
    KELVO_LOG(LogSceneComponent, Warning, "Cannot attach %s to %s: it would be attached to itself", GetName().c_str(),
              Parent->GetName().c_str());
    return false;
  }
  // Attaching again to the same parent succeeds but applies none of the rules, so the placement
  // stays as it is.
  if (Parent == GetAttachParent()) return true;

  const FTransform world = ComponentToWorld;
  // RemoveChild finds the entry through AttachPlace, so it must run before AttachPlace is
  // overwritten for the new parent.
  if (USceneComponent* old = GetAttachParent()) old->RemoveChild(this);
  AttachParent = Parent;
  AttachPlace = Parent->AttachChildren.size();
  Parent->AttachChildren.emplace_back(this);

  // The relative transform that would leave the component where it is in the world. For a
  // component at world X 10 and a plain parent at X 4, KeepWorld stores 6, SnapToTarget stores 0
  // and KeepRelative leaves the stored number, which now counts from the new parent.
  const FTransform relative = world.GetRelativeTransform(Parent->ComponentToWorld);
  switch (AttachmentRules.LocationRule) {
    case EAttachmentRule::KeepRelative:
      break;
    case EAttachmentRule::KeepWorld:
      RelativeLocation = relative.GetLocation();
      break;
    case EAttachmentRule::SnapToTarget:
      RelativeLocation = FVector::ZeroVector();
      break;
  }
  switch (AttachmentRules.RotationRule) {
    case EAttachmentRule::KeepRelative:
      break;
    case EAttachmentRule::KeepWorld:
      RelativeRotation = relative.Rotator().GetNormalized();
      break;
    case EAttachmentRule::SnapToTarget:
      RelativeRotation = FRotator::ZeroRotator();
      break;
  }
  switch (AttachmentRules.ScaleRule) {
    case EAttachmentRule::KeepRelative:
      break;
    case EAttachmentRule::KeepWorld:
      RelativeScale3D = relative.GetScale3D();
      break;
    case EAttachmentRule::SnapToTarget:
      RelativeScale3D = FVector::OneVector();
      break;
  }
  UpdateComponentToWorld();
  return true;
}

// The result of the attachment is dropped here, so call AttachToComponent directly where a refusal
// matters.
void USceneComponent::SetupAttachment(USceneComponent* Parent) {
  AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform);
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& DetachmentRules) {
  USceneComponent* parent = GetAttachParent();
  if (!parent) return;
  parent->RemoveChild(this);
  AttachParent.Reset();
  // The world transform now is the relative one; KeepWorld keeps today's.
  if (DetachmentRules.LocationRule == EDetachmentRule::KeepWorld) RelativeLocation = ComponentToWorld.GetLocation();
  if (DetachmentRules.RotationRule == EDetachmentRule::KeepWorld)
    RelativeRotation = ComponentToWorld.Rotator().GetNormalized();
  if (DetachmentRules.ScaleRule == EDetachmentRule::KeepWorld) RelativeScale3D = ComponentToWorld.GetScale3D();
  // Parts under KeepRelative kept their stored numbers, which now count from the world origin, so
  // the component and its subtree may move here.
  UpdateComponentToWorld();
}

AActor* USceneComponent::GetAttachParentActor() const {
  const USceneComponent* parent = GetAttachParent();
  return parent ? parent->GetOwner() : nullptr;
}

// Returns a copy without dead entries, so a caller may attach or detach children while looping
// over it, as DestroyComponent does.
std::vector<USceneComponent*> USceneComponent::GetAttachChildren() const {
  std::vector<USceneComponent*> out;
  for (const TWeakObjectPtr<USceneComponent>& child : AttachChildren)
    if (USceneComponent* c = child.Get()) out.push_back(c);
  return out;
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants,
                                            std::vector<USceneComponent*>& OutChildren) const {
  OutChildren.clear();
  if (!bIncludeAllDescendants) {
    OutChildren = GetAttachChildren();
    return;
  }
  // Depth first, each child before its own children, without recursion.
  std::vector<USceneComponent*> pending;
  const std::vector<USceneComponent*> roots = GetAttachChildren();
  // Pushed in reverse, because the stack pops from the back and the first child should come out
  // first. With children A and B, and A1 below A, the output is A, A1, B.
  pending.insert(pending.end(), roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    USceneComponent* component = pending.back();
    pending.pop_back();
    OutChildren.push_back(component);
    const std::vector<USceneComponent*> children = component->GetAttachChildren();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

// Climbs the parent chain, so the cost grows with depth. A component does not count as attached to
// itself, which is why AttachToComponent tests that case separately.
bool USceneComponent::IsAttachedTo(const USceneComponent* Other) const {
  if (!Other) return false;
  for (const USceneComponent* p = GetAttachParent(); p; p = p->GetAttachParent())
    if (p == Other) return true;
  return false;
}

void USceneComponent::RemoveChild(const USceneComponent* Child) {
  if (!Child || Child->AttachPlace >= AttachChildren.size()) return;
  TWeakObjectPtr<USceneComponent>& place = AttachChildren[Child->AttachPlace];
  // The index may be stale or the place emptied already, so the entry must really be this child
  // before it is cleared.
  if (!place.HasSameObject(Child)) return;
  place.Reset();
  // Emptying a place leaves the other children's AttachPlace correct, and compacting only when
  // more than half are empty keeps mass removal cheap. With 4 children, the first two removals
  // leave gaps and the third compacts the list to one entry.
  if (++EmptyChildPlaces * 2 > AttachChildren.size()) PruneChildren();
}

void USceneComponent::PruneChildren() {
  std::erase_if(AttachChildren, [](const TWeakObjectPtr<USceneComponent>& c) { return !c.IsValid(); });
  // Compacting shifts entries, so each AttachPlace must be renumbered or RemoveChild would look in
  // the wrong place. The order of the children is kept, and Get() is not null because dead entries
  // were just erased.
  for (std::size_t i = 0; i < AttachChildren.size(); ++i) AttachChildren[i].Get()->AttachPlace = i;
  EmptyChildPlaces = 0;
}

// ---- visibility

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren) {
  bVisible = bNewVisibility;
  if (!bPropagateToChildren) return;
  std::vector<USceneComponent*> below;
  // The list holds all descendants but not this component, hence the separate write above. Each
  // one's own flag is overwritten, so earlier differences among them are lost.
  GetChildrenComponents(true, below);
  for (USceneComponent* c : below) c->bVisible = bNewVisibility;
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren) {
  bHiddenInGame = bNewHidden;
  if (!bPropagateToChildren) return;
  std::vector<USceneComponent*> below;
  GetChildrenComponents(true, below);
  for (USceneComponent* c : below) c->bHiddenInGame = bNewHidden;
}

void USceneComponent::DestroyComponent(bool bPromoteChildren) {
  // A second call while destruction is under way does nothing.
  if (IsBeingDestroyed()) return;
  // Children stay where they are in the world, under our parent when promoted.
  // Those of an owner destroying all its components go with us: only letting
  // go keeps destroying a deep tree linear.
  USceneComponent* parent = GetAttachParent();
  const AActor* owner = GetOwner();
  const bool bOwnerGoing = owner && owner->AreComponentsBeingDestroyed();
  // Loops over a copy, since attaching or detaching a child edits AttachChildren.
  for (USceneComponent* child : GetAttachChildren()) {
    if (bOwnerGoing && child->GetOwner() == owner)
      child->AttachParent.Reset();
    else if (bPromoteChildren && parent)
      child->AttachToComponent(parent, FAttachmentTransformRules::KeepWorldTransform);
    else
      child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
  }
  // Emptied before detaching, so that the update in DetachFromComponent does not walk down to the
  // former children.
  AttachChildren.clear();
  EmptyChildPlaces = 0;
  // KeepRelative skips working out a world placement for a component that is going away.
  DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
  Super::DestroyComponent(bPromoteChildren);
}
