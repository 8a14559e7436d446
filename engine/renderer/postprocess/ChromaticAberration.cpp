/*
 * Rescales red and blue about the image centre by resampling a copy, and leaves green and alpha as
 * they are.
 */
#include "engine/renderer/postprocess/ChromaticAberration.h"

#include <algorithm>

namespace kelvo::renderer::post {

namespace {
constexpr float kScalePerUnit = 0.003f;  // relative size difference at intensity 1
}

void ApplyChromaticAberration(const FImageView& Image, float Intensity) {
  if (!(Intensity > 0.0f) || Image.Width <= 0 || Image.Height <= 0) return;
  // The reads need the unchanged pixels, since rows are overwritten while others still sample
  // them.
  FImage Source(Image.Width, Image.Height);
  std::copy(Image.Pixels.begin(), Image.Pixels.end(), Source.Pixels.begin());
  // Intensity 5 gives 0.015, a shift of 1.2 pixels at 80 from the centre.
  const float K = std::min(Intensity * kScalePerUnit, 0.2f);
  const float CX = 0.5f * float(Image.Width), CY = 0.5f * float(Image.Height);
  ForEachRow(Image.Height, [&](int32 Y) {
    for (int32 X = 0; X < Image.Width; ++X) {
      const float DX = float(X) + 0.5f - CX, DY = float(Y) + 0.5f - CY;
      FLinearColor& P = Image.At(X, Y);
      // Reading nearer the centre is what moves red outwards.
      P.R = SampleBilinear(Source, CX + DX * (1.0f - K), CY + DY * (1.0f - K)).R;
      P.B = SampleBilinear(Source, CX + DX * (1.0f + K), CY + DY * (1.0f + K)).B;
    }
  });
}

}  // namespace kelvo::renderer::post
