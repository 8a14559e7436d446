/*
 * Thresholds and blurs an eighth-size copy of the source, then gathers the ghosts from it into a
 * second image. Each output pixel looks up one position per ghost and sums the tinted, faded
 * samples, so rows stay independent. The source is only read; adding the result is left to the
 * caller.
 */
#include "engine/renderer/postprocess/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/postprocess/PostImage.h"

namespace kelvo::renderer::post {

namespace {

constexpr float kThreshold = 0.6f;
constexpr float kStrength = 0.15f;

// Scale maps an output offset to the offset it reads, so a ghost appears at 1/Scale times its
// source's distance: -0.55 draws it mirrored and 1.8 times as far out, -1.6 mirrored at 0.625 of
// the distance.
struct FGhost {
  float Scale;  // position relative to the centre; negative mirrors
  FLinearColor Tint;
};
constexpr FGhost kGhosts[] = {{-1.0f, {1.0f, 0.75f, 0.45f, 1}},
                              {-0.55f, {0.5f, 0.8f, 1.0f, 1}},
                              {-0.3f, {0.7f, 1.0f, 0.6f, 1}},
                              {0.45f, {1.0f, 0.6f, 0.8f, 1}},
                              {-1.6f, {0.6f, 0.6f, 1.0f, 1}}};

}  // namespace

FImage MakeLensFlare(const FImageView& Source, float Intensity) {
  if (!(Intensity > 0.0f) || Source.Width <= 0 || Source.Height <= 0) return {};
  FImage Bright = Downsample(Source, 8);
  for (FLinearColor& C : Bright.Pixels) C = BrightPart(C, kThreshold);
  GaussianBlur(Bright, 2.0f);
  FImage Ghosts(Bright.Width, Bright.Height);
  const float CX = 0.5f * float(Bright.Width), CY = 0.5f * float(Bright.Height);
  // Distance from centre to corner, where the fade reaches 0; at a scale of -1.6 an output pixel
  // gets there 0.625 of the way out.
  const float Reach = std::hypot(CX, CY);
  const float Scale = Intensity * kStrength;
  ForEachRow(Bright.Height, [&](int32 Y) {
    for (int32 X = 0; X < Bright.Width; ++X) {
      const float DX = float(X) + 0.5f - CX, DY = float(Y) + 0.5f - CY;
      FLinearColor Sum(0, 0, 0, 1);
      for (const FGhost& G : kGhosts) {
        const float GX = CX + DX * G.Scale, GY = CY + DY * G.Scale;
        // Ghosts fade where they would come from beyond the picture's edge.
        const float Fade = std::clamp(1.0f - std::hypot(GX - CX, GY - CY) / Reach, 0.0f, 1.0f);
        if (Fade <= 0.0f) continue;
        const FLinearColor S = SampleBilinear(Bright, GX, GY);
        Sum.R += S.R * G.Tint.R * Fade, Sum.G += S.G * G.Tint.G * Fade, Sum.B += S.B * G.Tint.B * Fade;
      }
      Ghosts.Pixels[size_t(Y) * Ghosts.Width + X] = {Sum.R * Scale, Sum.G * Scale, Sum.B * Scale, 1.0f};
    }
  });
  return Ghosts;
}

}  // namespace kelvo::renderer::post
