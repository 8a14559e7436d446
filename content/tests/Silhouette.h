/*
 * Reduces a still to an inclusive pixel box and a pixel count in one pass, which can then be
 * measured or held against the image's edges.
 */
#pragma once
// Where the subject layer covers a rendered still: the box around the pixels
// whose alpha is not 0.

#include <algorithm>

#include "engine/image/ImageDecoder.h"
#include "render/tests/RenderTestStill.h"

namespace kelvo::content::test {

struct FSilhouette {
  int32 MinX = 0, MinY = 0, MaxX = -1, MaxY = -1;
  int32 Pixels = 0;
  int32 Width() const { return MaxX - MinX + 1; }
  int32 Height() const { return MaxY - MinY + 1; }
};

inline FSilhouette SilhouetteOf(const FDecodedImage& Image) {
  FSilhouette S;
  // The first covered pixel replaces all four bounds. With none, Pixels stays 0 and the box is
  // meaningless, so check Pixels first.
  S.MinX = Image.Width;
  S.MinY = Image.Height;
  for (int32 Y = 0; Y < Image.Height; ++Y)
    for (int32 X = 0; X < Image.Width; ++X) {
      if (kelvo::test::PixelAt(Image, X, Y).A == 0) continue;
      ++S.Pixels;
      S.MinX = std::min(S.MinX, X);
      S.MinY = std::min(S.MinY, Y);
      S.MaxX = std::max(S.MaxX, X);
      S.MaxY = std::max(S.MaxY, Y);
    }
  return S;
}

// Bounds are inclusive: in a 100-pixel-wide image, column 99 touches.
inline bool TouchesTheBorder(const FSilhouette& S, const FDecodedImage& Image) {
  return S.MinX <= 0 || S.MinY <= 0 || S.MaxX >= Image.Width - 1 || S.MaxY >= Image.Height - 1;
}

}  // namespace kelvo::content::test
