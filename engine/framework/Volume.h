#pragma once
// AVolume: an actor that marks out a region of the world with a box brush.
// The brush component is its root, so the root's bounds are the region.

#include "engine/framework/Actor.h"
#include "engine/framework/PrimitiveComponent.h"

// The brush of a volume: a box of the given half size about the component.
class UBrushComponent : public UPrimitiveComponent {
  KELVO_CLASS(UBrushComponent, UPrimitiveComponent)

 public:
  UBrushComponent();

  // Half size before the component's scale; negative axes count as positive.
  void SetBoxExtent(const FVector& InBoxExtent);
  const FVector& GetUnscaledBoxExtent() const noexcept { return BoxExtent; }
  FVector GetScaledBoxExtent() const { return BoxExtent * GetComponentScale().GetAbs(); }

  FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

 private:
  // The engine's default brush is a 200-unit cube.
  FVector BoxExtent{100, 100, 100};
};

class AVolume : public AActor {
  KELVO_CLASS(AVolume, AActor)

 public:
  AVolume();

  UBrushComponent* GetBrushComponent() const { return BrushComponent.Get(); }

 private:
  TWeakObjectPtr<UBrushComponent> BrushComponent;
};
