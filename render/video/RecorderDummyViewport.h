#pragma once
// FRecorderDummyViewport: an off-screen viewport of a chosen size that the
// recorders draw a frame into and read back as 8-bit BGRA.

#include <algorithm>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/IntPoint.h"

class FRecorderDummyViewport {
 public:
  FRecorderDummyViewport(int32 InWidth, int32 InHeight)
      : Size(InWidth > 0 ? InWidth : 0, InHeight > 0 ? InHeight : 0),
        Pixels(static_cast<std::size_t>(Size.X) * static_cast<std::size_t>(Size.Y)) {}

  FIntPoint GetSizeXY() const noexcept { return Size; }
  // The frame drawn so far, rows top to bottom.
  std::vector<FColor>& GetPixels() noexcept { return Pixels; }
  const std::vector<FColor>& ReadPixels() const noexcept { return Pixels; }
  void Clear(FColor Color = FColor(0, 0, 0, 255)) { std::fill(Pixels.begin(), Pixels.end(), Color); }

 private:
  FIntPoint Size;
  std::vector<FColor> Pixels;
};
