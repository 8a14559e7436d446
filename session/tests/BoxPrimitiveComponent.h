#pragma once
// A primitive whose only shape is a box in its own space, as a mesh without
// CPU vertices offers: the framing and bounds tests measure it.

#include "engine/framework/PrimitiveComponent.h"

class UBoxPrimitiveComponent : public UPrimitiveComponent {
  KELVO_CLASS(UBoxPrimitiveComponent, UPrimitiveComponent)
 public:
  void SetBox(const FBox& InBox) {
    Box = InBox;
    UpdateBounds();
  }
  FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override {
    return FBoxSphereBounds(Box).TransformBy(LocalToWorld);
  }

 private:
  FBox Box;
};
