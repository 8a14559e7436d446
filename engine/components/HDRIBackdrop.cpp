/*
 * Copies the actor's settings and location into the plain struct the renderers read, halving Size
 * into a radius, so 10000 gives 5000.
 */
#include "engine/components/HDRIBackdrop.h"

KELVO_IMPLEMENT_CLASS(AHDRIBackdrop, "HDRIBackdrop", "/Script/HDRIBackdrop")

kelvo::renderer::FRenderBackdrop AHDRIBackdrop::ToRenderBackdrop() const {
  kelvo::renderer::FRenderBackdrop Out;
  Out.Shape = Shape;
  const FVector Location = GetActorLocation();
  Out.Center = {float(Location.X), float(Location.Y), float(Location.Z)};
  Out.Radius = Size * 0.5f;
  Out.ProjectionHeight = ProjectionHeight;
  Out.bShadowInAlphaMask = bShadowInAlphaMask;
  return Out;
}
