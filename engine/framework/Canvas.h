#pragma once
// FCanvas: a frame being drawn for a render target. Drawing is deferred: what
// is drawn reaches the target only when the canvas is flushed.

#include <span>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/IntPoint.h"
#include "engine/core/Types.h"

class FRenderTarget;
class UWorld;

// One level here: the CPU renderer draws every feature the same way.
enum class ERHIFeatureLevel : uint8 { SM5 };

class FCanvas {
 public:
  enum ECanvasDrawMode : uint8 { CDM_DeferDrawing, CDM_ImmediateDrawing };

  // A frame of the target's size, black and opaque.
  FCanvas(FRenderTarget* InRenderTarget, UWorld* InWorld, ERHIFeatureLevel InFeatureLevel,
          ECanvasDrawMode InDrawMode = CDM_DeferDrawing, float InDPIScale = 1.0f);

  FRenderTarget* GetRenderTarget() const noexcept { return RenderTarget; }
  UWorld* GetWorld() const noexcept { return World; }
  FIntPoint GetSize() const noexcept { return Size; }
  float GetDPIScale() const noexcept { return DPIScale; }
  // Rows top to bottom, GetSize().X pixels each.
  std::span<FColor> GetPixels() noexcept { return Pixels; }
  void Clear(FColor Color);
  // Writes the frame into the target; false when the target is gone or has
  // no pixels of the frame's size.
  bool Flush_GameThread();

 private:
  FRenderTarget* RenderTarget;
  UWorld* World;
  FIntPoint Size;
  float DPIScale;
  std::vector<FColor> Pixels;
};
