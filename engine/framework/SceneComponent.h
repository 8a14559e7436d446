#pragma once
// USceneComponent: a component with a place. Its relative location, rotation
// and scale put it under its attach parent (or in the world, without one); its
// world transform and bounds are kept up to date whenever it or a parent moves.

#include <vector>

#include "engine/core/Transform.h"
#include "engine/framework/ActorComponent.h"

enum class EComponentMobility : uint8 { Static, Stationary, Movable };

enum class ETeleportType : uint8 { None, TeleportPhysics, ResetPhysics };

// What a sweeping move ran into. Nothing here collides, so moves never hit.
class AActor;
class UPrimitiveComponent;

struct FHitResult {
  bool bBlockingHit = false;
  bool bStartPenetrating = false;
  // Where along the trace the hit is, 0 at its start and 1 at its end.
  double Time = 1.0;
  double Distance = 0.0;
  FVector Location;
  FVector ImpactPoint;
  FVector Normal;
  FVector ImpactNormal;
  FVector TraceStart;
  FVector TraceEnd;
  // Triangle index of a complex trace, counted over the component's colliding
  // sections in order; -1 when not asked for.
  int32 FaceIndex = -1;
  TWeakObjectPtr<UPrimitiveComponent> Component;
  TWeakObjectPtr<AActor> Actor;

  UPrimitiveComponent* GetComponent() const;
  AActor* GetActor() const;
};

enum class EAttachmentRule : uint8 {
  // Keeps the relative transform: the component moves with its new parent.
  KeepRelative,
  // Keeps the world transform: the relative one is worked out from it.
  KeepWorld,
  // Moves onto the parent: zero relative location and rotation, unit scale.
  SnapToTarget,
};

struct FAttachmentTransformRules {
  EAttachmentRule LocationRule = EAttachmentRule::KeepRelative;
  EAttachmentRule RotationRule = EAttachmentRule::KeepRelative;
  EAttachmentRule ScaleRule = EAttachmentRule::KeepRelative;
  bool bWeldSimulatedBodies = false;

  constexpr FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeldSimulatedBodies)
      : LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bWeldSimulatedBodies(bInWeldSimulatedBodies) {}
  constexpr FAttachmentTransformRules(EAttachmentRule InLocationRule, EAttachmentRule InRotationRule,
                                      EAttachmentRule InScaleRule, bool bInWeldSimulatedBodies)
      : LocationRule(InLocationRule),
        RotationRule(InRotationRule),
        ScaleRule(InScaleRule),
        bWeldSimulatedBodies(bInWeldSimulatedBodies) {}

  static const FAttachmentTransformRules KeepRelativeTransform;
  static const FAttachmentTransformRules KeepWorldTransform;
  static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
  static const FAttachmentTransformRules SnapToTargetIncludingScale;
};

inline constexpr FAttachmentTransformRules FAttachmentTransformRules::KeepRelativeTransform{
    EAttachmentRule::KeepRelative, false};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::KeepWorldTransform{EAttachmentRule::KeepWorld,
                                                                                         false};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetNotIncludingScale{
    EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, EAttachmentRule::KeepWorld, false};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetIncludingScale{
    EAttachmentRule::SnapToTarget, false};

enum class EDetachmentRule : uint8 { KeepRelative, KeepWorld };

struct FDetachmentTransformRules {
  EDetachmentRule LocationRule = EDetachmentRule::KeepRelative;
  EDetachmentRule RotationRule = EDetachmentRule::KeepRelative;
  EDetachmentRule ScaleRule = EDetachmentRule::KeepRelative;
  bool bCallModify = true;

  constexpr FDetachmentTransformRules(EDetachmentRule InRule, bool bInCallModify)
      : LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bCallModify(bInCallModify) {}
  // Detaching as an attachment would have attached: a snap keeps the world transform.
  constexpr FDetachmentTransformRules(const FAttachmentTransformRules& Rules, bool bInCallModify)
      : LocationRule(ToDetachRule(Rules.LocationRule)),
        RotationRule(ToDetachRule(Rules.RotationRule)),
        ScaleRule(ToDetachRule(Rules.ScaleRule)),
        bCallModify(bInCallModify) {}

  static const FDetachmentTransformRules KeepRelativeTransform;
  static const FDetachmentTransformRules KeepWorldTransform;

 private:
  static constexpr EDetachmentRule ToDetachRule(EAttachmentRule Rule) {
    return Rule == EAttachmentRule::KeepRelative ? EDetachmentRule::KeepRelative : EDetachmentRule::KeepWorld;
  }
};

inline constexpr FDetachmentTransformRules FDetachmentTransformRules::KeepRelativeTransform{
    EDetachmentRule::KeepRelative, true};
inline constexpr FDetachmentTransformRules FDetachmentTransformRules::KeepWorldTransform{EDetachmentRule::KeepWorld,
                                                                                         true};

class USceneComponent : public UActorComponent {
  KELVO_CLASS(USceneComponent, UActorComponent)

 public:
  EComponentMobility Mobility = EComponentMobility::Movable;
  // Shown at all; SetVisibility can pass a change on to the children.
  bool bVisible = true;
  // Hidden while the game runs, though still visible to tools.
  bool bHiddenInGame = false;
  // World-space bounds, recomputed with the world transform; read only.
  FBoxSphereBounds Bounds;

  // ---- relative placement (under the attach parent, or in the world)
  const FVector& GetRelativeLocation() const noexcept { return RelativeLocation; }
  const FRotator& GetRelativeRotation() const noexcept { return RelativeRotation; }
  const FVector& GetRelativeScale3D() const noexcept { return RelativeScale3D; }
  FTransform GetRelativeTransform() const;

  // Sweeps and teleports are accepted for the engine's signatures; nothing
  // collides, so a move always completes and OutSweepHitResult reports no hit.
  void SetRelativeLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
  // Stores the rotation with every axis normalized to (-180, 180].
  void SetRelativeRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
  void SetRelativeRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
  // Stores the rotation exactly as given, angles beyond ±180 included.
  void SetRelativeRotationExact(const FRotator& NewRotation, bool bSweep = false,
                                FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
  void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                      FHitResult* OutSweepHitResult = nullptr,
                                      ETeleportType Teleport = ETeleportType::None);
  void SetRelativeScale3D(const FVector& NewScale3D);
  void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false,
                            FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
  void AddRelativeLocation(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
  void AddRelativeRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
  // Turns about the component's own axes (after its current rotation).
  void AddLocalRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);

  // ---- world placement
  const FTransform& GetComponentTransform() const noexcept { return ComponentToWorld; }
  const FVector& GetComponentLocation() const noexcept { return ComponentToWorld.GetLocation(); }
  FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
  const FQuat& GetComponentQuat() const noexcept { return ComponentToWorld.GetRotation(); }
  const FVector& GetComponentScale() const noexcept { return ComponentToWorld.GetScale3D(); }
  FVector GetForwardVector() const { return ComponentToWorld.GetUnitAxis(EAxis::X); }
  FVector GetRightVector() const { return ComponentToWorld.GetUnitAxis(EAxis::Y); }
  FVector GetUpVector() const { return ComponentToWorld.GetUnitAxis(EAxis::Z); }

  void SetWorldLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
  void SetWorldRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
  void SetWorldRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
  void SetWorldScale3D(const FVector& NewScale);
  void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                   FHitResult* OutSweepHitResult = nullptr,
                                   ETeleportType Teleport = ETeleportType::None);
  void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                         ETeleportType Teleport = ETeleportType::None);
  void AddWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                      ETeleportType Teleport = ETeleportType::None);

  // Recomputes the world transform and bounds of this component and of every
  // component below it. Setters call it; so do subclasses whose shape changes.
  void UpdateComponentToWorld();
  void UpdateBounds();
  // The bounds of the component placed by LocalToWorld: a point at its
  // location unless a subclass has a shape.
  virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;

  // ---- attachment
  // Attaches under Parent following the rules, leaving any previous parent.
  // False (and nothing changes) for a null parent, itself, or a component
  // below it.
  bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules);
  // Attaching while the owner is being built; keeps the relative transform.
  void SetupAttachment(USceneComponent* Parent);
  void DetachFromComponent(const FDetachmentTransformRules& DetachmentRules);
  USceneComponent* GetAttachParent() const { return AttachParent.Get(); }
  // The owner of the attach parent.
  AActor* GetAttachParentActor() const;
  // Direct children in attachment order.
  std::vector<USceneComponent*> GetAttachChildren() const;
  int32 GetNumChildrenComponents() const { return static_cast<int32>(GetAttachChildren().size()); }
  // Children, or every component below, depth first.
  void GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& OutChildren) const;
  // Whether Other is a parent, grandparent … of this one.
  bool IsAttachedTo(const USceneComponent* Other) const;

  // ---- visibility and mobility
  void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
  void ToggleVisibility(bool bPropagateToChildren = false) { SetVisibility(!bVisible, bPropagateToChildren); }
  void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
  bool GetVisibleFlag() const noexcept { return bVisible; }
  // Visible and not hidden in game.
  virtual bool IsVisible() const { return bVisible && !bHiddenInGame; }
  void SetMobility(EComponentMobility NewMobility) { Mobility = NewMobility; }

  void DestroyComponent(bool bPromoteChildren = false) override;
  // Works out the first bounds once the subclass is fully made.
  void PostInitProperties() override;

 private:
  void RemoveChild(const USceneComponent* Child);
  void PruneChildren();

  FVector RelativeLocation;
  FRotator RelativeRotation;
  FVector RelativeScale3D = FVector::OneVector();
  FTransform ComponentToWorld;
  TWeakObjectPtr<USceneComponent> AttachParent;
  // In attachment order; a child that leaves leaves an empty place, and the
  // places go all at once when they are half of them, so that detaching
  // stays constant time (amortised) however many children there are.
  std::vector<TWeakObjectPtr<USceneComponent>> AttachChildren;
  std::size_t EmptyChildPlaces = 0;
  // This component's place in its parent's AttachChildren.
  std::size_t AttachPlace = 0;
};
