/*
 * Turns the bright parts of the source into a separate glow layer, which the caller adds, by
 * thresholding a quarter-size copy, blurring it narrowly and, at a sixteenth of the size, widely,
 * and mixing the two 60 to 40.
 */
#include "engine/renderer/postprocess/Bloom.h"

#include <algorithm>

namespace kelvo::renderer::post {

namespace {
constexpr float kThreshold = 0.5f;  // linear luminance where the glow starts
constexpr float kStrength = 0.2f;   // glow at intensity 1
}  // namespace

FImage MakeBloom(const FImageView& Source, float Intensity) {
  if (!(Intensity > 0.0f) || Source.Width <= 0 || Source.Height <= 0) return {};
  FImage Near = Downsample(Source, 4);
  // Thresholded after the averaging: one pixel of 4 among fifteen black ones averages 0.25 and
  // gives no glow.
  for (FLinearColor& C : Near.Pixels) C = BrightPart(C, kThreshold);
  // A tight glow and a wide one, as scattering has both.
  FImage Far = Downsample(Near.View(), 4);
  GaussianBlur(Near, std::max(1.0f, float(Near.Width) * 0.006f));
  GaussianBlur(Far, std::max(1.0f, float(Far.Width) * 0.03f));
  FImage Glow(Near.Width, Near.Height);
  const float Scale = Intensity * kStrength;
  // Taken from the real sizes, as Downsample rounds up: 23 rows become 6, a ratio of 6/23 and not
  // 1/4.
  const float SX = float(Far.Width) / float(Near.Width), SY = float(Far.Height) / float(Near.Height);
  ForEachRow(Near.Height, [&](int32 Y) {
    for (int32 X = 0; X < Near.Width; ++X) {
      const FLinearColor A = Near.Pixels[size_t(Y) * Near.Width + X];
      const FLinearColor B = SampleBilinear(Far, (float(X) + 0.5f) * SX, (float(Y) + 0.5f) * SY);
      Glow.Pixels[size_t(Y) * Near.Width + X] = {(0.6f * A.R + 0.4f * B.R) * Scale, (0.6f * A.G + 0.4f * B.G) * Scale,
                                                 (0.6f * A.B + 0.4f * B.B) * Scale, 1.0f};
    }
  });
  return Glow;
}

}  // namespace kelvo::renderer::post
