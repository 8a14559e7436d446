/*
 * Holds the pixel block behind a render target and works out the size of each kind of viewport.
 * Reads and writes go through that one block, which is empty until AllocatePixels runs. A window
 * viewport fills it on demand: each read sizes it, draws the client through a canvas, flushes and
 * then copies out.
 */
#include "engine/framework/Viewport.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/Canvas.h"
#include "engine/framework/GameViewportClient.h"

bool FRenderTarget::ReadPixels(std::vector<FColor>& OutPixels) {
  OutPixels = Pixels;
  return !OutPixels.empty();
}

bool FRenderTarget::WritePixels(std::span<const FColor> InPixels) {
  // A target without pixels refuses even an empty buffer, whose size would match.
  if (Pixels.empty() || InPixels.size() != Pixels.size()) return false;
  std::copy(InPixels.begin(), InPixels.end(), Pixels.begin());
  return true;
}

void FRenderTarget::AllocatePixels() {
  const FIntPoint Size = GetSizeXY();
  Pixels.assign(static_cast<std::size_t>(std::max(Size.Area(), int64(0))), FColor(0, 0, 0, 255));
}

void FRenderTarget::ReleasePixels() {
  Pixels.clear();
  Pixels.shrink_to_fit();
}

void FDummyViewport::SetInitialSize(FIntPoint InSize) {
  Size = FIntPoint(std::max(InSize.X, 0), std::max(InSize.Y, 0));
}

FIntPoint FSceneViewport::GetSizeXY() const {
  const UGameViewportClient* Client = GetClient();
  if (!Client) return {};
  const FVector2D WindowSize = Client->GetViewportSize();
  // Capped before rounding: 20000.7 gives 16384, while -5 or NaN gives 0.
  auto Pixels = [](double Value) { return Value > 0 ? static_cast<int32>(std::lround(std::min(Value, 16384.0))) : 0; };
  return FIntPoint(Pixels(WindowSize.X), Pixels(WindowSize.Y));
}

bool FSceneViewport::ReadPixels(std::vector<FColor>& OutPixels) {
  OutPixels.clear();
  UGameViewportClient* Client = GetClient();
  if (!Client || GetSizeXY().Area() == 0) return false;
  // The window may have been resized since the last read.
  Size = GetSizeXY();
  AllocatePixels();
  FCanvas Canvas(this, Client->GetWorld(), ERHIFeatureLevel::SM5);
  Client->Draw(this, &Canvas);
  // Drawing reaches the pixels at the flush; a copy taken earlier would be the black fill.
  Canvas.Flush_GameThread();
  return FRenderTarget::ReadPixels(OutPixels);
}
