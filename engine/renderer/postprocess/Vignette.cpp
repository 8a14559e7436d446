/*
 * Multiplies each pixel's colour by a factor that falls from 1 at the centre towards the corners,
 * in place and without touching alpha.
 */
#include "engine/renderer/postprocess/Vignette.h"

#include <algorithm>
#include <cmath>

namespace kelvo::renderer::post {

float VignetteFactor(float Intensity, float R) {
  const float I = std::clamp(Intensity, 0.0f, 1.0f);
  // At intensity 1 a corner keeps 0.15 of its light and a point halfway out about 0.82;
  // intensities above 1 act as 1.
  return 1.0f - I * 0.85f * std::pow(std::clamp(R, 0.0f, 1.0f), 2.2f);
}

void ApplyVignette(const FImageView& Image, float Intensity) {
  if (!(Intensity > 0.0f) || Image.Width <= 0 || Image.Height <= 0) return;
  const float CX = 0.5f * float(Image.Width), CY = 0.5f * float(Image.Height);
  const float Corner = std::hypot(CX, CY);
  ForEachRow(Image.Height, [&](int32 Y) {
    for (int32 X = 0; X < Image.Width; ++X) {
      const float F = VignetteFactor(Intensity, std::hypot(float(X) + 0.5f - CX, float(Y) + 0.5f - CY) / Corner);
      FLinearColor& P = Image.At(X, Y);
      P.R *= F, P.G *= F, P.B *= F;
    }
  });
}

}  // namespace kelvo::renderer::post
