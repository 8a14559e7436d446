#pragma once
// UPrimitiveComponent: a scene component that is drawn and may collide. It
// carries the flags the renderer reads (custom depth and its stencil value,
// shadow casting) and the collision setting; its shape comes from CalcBounds.

#include "engine/core/Name.h"
#include "engine/framework/CollisionQueryParams.h"
#include "engine/framework/SceneComponent.h"

class UMaterialInterface;

enum class ECollisionEnabled : uint8 { NoCollision, QueryOnly, PhysicsOnly, QueryAndPhysics };

// Which bits of the custom-depth stencil a component writes.
enum class ERendererStencilMask : uint8 {
  ERSM_Default,
  ERSM_255,
  ERSM_1,
  ERSM_2,
  ERSM_4,
  ERSM_8,
  ERSM_16,
  ERSM_32,
  ERSM_64,
  ERSM_128,
};

class UPrimitiveComponent : public USceneComponent {
  KELVO_CLASS(UPrimitiveComponent, USceneComponent)

 public:
  // Drawn into the custom depth (and stencil) buffer.
  bool bRenderCustomDepth = false;
  // 0 to 255.
  int32 CustomDepthStencilValue = 0;
  ERendererStencilMask CustomDepthStencilWriteMask = ERendererStencilMask::ERSM_Default;
  bool CastShadow = true;
  // Whether clicking in tools may select it.
  bool bSelectable = true;

  void SetRenderCustomDepth(bool bValue) { bRenderCustomDepth = bValue; }
  // Clamped to 0 … 255.
  void SetCustomDepthStencilValue(int32 Value);
  void SetCustomDepthStencilWriteMask(ERendererStencilMask WriteMask) { CustomDepthStencilWriteMask = WriteMask; }
  void SetCastShadow(bool bNewCastShadow) { CastShadow = bNewCastShadow; }

  // The component's own setting; NoCollision while its owner has collision off.
  ECollisionEnabled GetCollisionEnabled() const;
  void SetCollisionEnabled(ECollisionEnabled NewType) { CollisionEnabled = NewType; }
  bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
  // "NoCollision" switches collision off; any other profile name collides
  // with queries and physics.
  void SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps = true);
  const FName& GetCollisionProfileName() const noexcept { return CollisionProfileName; }

  // The nearest hit of the segment Start-End on this component's shape;
  // false when it misses or has no shape to trace.
  virtual bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                  const FCollisionQueryParams& Params) const;
  // The material drawn on the triangle a complex trace reported, and its section.
  virtual UMaterialInterface* GetMaterialFromCollisionFaceIndex(int32 FaceIndex, int32& SectionIndex) const;

 private:
  ECollisionEnabled CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
  FName CollisionProfileName = FName("BlockAllDynamic");
};
