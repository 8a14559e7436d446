/*
 * Holds a frame in memory, sized from the render target at construction, and copies it to the
 * target in one write when flushed.
 */
#include "engine/framework/Canvas.h"

#include <algorithm>

#include "engine/framework/Viewport.h"

FCanvas::FCanvas(FRenderTarget* InRenderTarget, UWorld* InWorld, ERHIFeatureLevel InFeatureLevel,
                 ECanvasDrawMode InDrawMode, float InDPIScale)
    : RenderTarget(InRenderTarget),
      World(InWorld),
      Size(InRenderTarget ? InRenderTarget->GetSizeXY() : FIntPoint()),
      DPIScale(InDPIScale) {
  (void)InFeatureLevel, (void)InDrawMode;  // one renderer; a flush is the only way out either way
  // A null target or one without area gets an empty buffer, because a negative area is raised to 0
  // before the cast to an unsigned size.
  Pixels.assign(static_cast<std::size_t>(std::max(Size.Area(), int64(0))), FColor(0, 0, 0, 255));
}

void FCanvas::Clear(FColor Color) { std::fill(Pixels.begin(), Pixels.end(), Color); }

bool FCanvas::Flush_GameThread() { return RenderTarget && RenderTarget->WritePixels(Pixels); }
