#pragma once
// Render targets and viewports. Headless, a render target is a block of 8-bit
// BGRA pixels that a canvas flush writes and ReadPixels copies out.

#include <span>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/IntPoint.h"
#include "engine/core/Types.h"
#include "engine/delegates/Delegates.h"

class UGameViewportClient;

class FRenderTarget {
 public:
  virtual ~FRenderTarget() = default;
  virtual FIntPoint GetSizeXY() const = 0;
  // The whole target, rows top to bottom. False, with OutPixels empty, while
  // the target has no pixels (no resource, or no size).
  virtual bool ReadPixels(std::vector<FColor>& OutPixels);
  // Replaces the pixels; false for a buffer of another size than the target's
  // pixels, or while it has none.
  bool WritePixels(std::span<const FColor> InPixels);

 protected:
  // The render resource: pixels for the current size, black and opaque.
  void AllocatePixels();
  void ReleasePixels();
  bool HasPixels() const noexcept { return !Pixels.empty(); }

 private:
  std::vector<FColor> Pixels;
};

// A viewport: a render target that a viewport client draws into.
class FViewport : public FRenderTarget {
 public:
  explicit FViewport(UGameViewportClient* InViewportClient) : ViewportClient(InViewportClient) {}
  FViewport(const FViewport&) = delete;
  FViewport& operator=(const FViewport&) = delete;

  // The client that made it; a viewport does not outlive its client.
  UGameViewportClient* GetClient() const { return ViewportClient; }
  FIntPoint GetSizeXY() const override { return Size; }

  // Asks for a high-resolution shot of the next drawn frame, taken with the
  // engine's high-resolution screenshot configuration by whoever draws it.
  void TakeHighResScreenShot() noexcept { bHighResScreenshotRequested = true; }
  bool IsHighResScreenshotRequested() const noexcept { return bHighResScreenshotRequested; }
  void ClearHighResScreenshotRequest() noexcept { bHighResScreenshotRequested = false; }

  // Raised, on the game thread, whenever a viewport's frame changes size:
  // (the viewport, a size code that is always 0).
  static inline TMulticastDelegate<FViewport*, uint32> ViewportResizedEvent;

 protected:
  FIntPoint Size;

 private:
  UGameViewportClient* ViewportClient;
  bool bHighResScreenshotRequested = false;
};

// An off-screen viewport: it has pixels between InitResource and
// ReleaseResource, at the size set before.
class FDummyViewport : public FViewport {
 public:
  using FViewport::FViewport;
  // Negative sizes count as 0.
  void SetInitialSize(FIntPoint InSize);
  void InitResource() { AllocatePixels(); }
  void ReleaseResource() { ReleasePixels(); }
  bool IsInitialized() const noexcept { return HasPixels(); }
};

// The game window's viewport, as large as the client's viewport size. Nothing
// draws it each frame when there is no window, so reading it first draws the
// client's views into it.
class FSceneViewport : public FViewport {
 public:
  using FViewport::FViewport;
  FIntPoint GetSizeXY() const override;
  bool ReadPixels(std::vector<FColor>& OutPixels) override;
};
