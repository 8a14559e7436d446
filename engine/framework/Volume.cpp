/*
 * Gives a volume its box brush as root component, hidden in game and casting no shadow, whose
 * extent yields the bounds.
 */
#include "engine/framework/Volume.h"

KELVO_IMPLEMENT_CLASS(UBrushComponent, "BrushComponent", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(AVolume, "Volume", "/Script/Engine")

UBrushComponent::UBrushComponent() {
  // A region, not something to look at.
  bHiddenInGame = true;
  CastShadow = false;
}

void UBrushComponent::SetBoxExtent(const FVector& InBoxExtent) {
  // Keeps the corner -BoxExtent below the corner BoxExtent: (-50, 20, 10) is stored as (50, 20,
  // 10).
  BoxExtent = InBoxExtent.GetAbs();
  UpdateBounds();
}

FBoxSphereBounds UBrushComponent::CalcBounds(const FTransform& LocalToWorld) const {
  return FBoxSphereBounds(FBox(-BoxExtent, BoxExtent)).TransformBy(LocalToWorld);
}

AVolume::AVolume() {
  UBrushComponent* brush = AddComponent<UBrushComponent>(FName("BrushComponent0"));
  BrushComponent = brush;
  SetRootComponent(brush);
}
