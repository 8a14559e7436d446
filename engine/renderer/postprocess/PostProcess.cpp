/*
 * Runs the effects in a fixed order on the caller's pixels, in place: both glows are computed
 * before either is added, then the fringes split the glow along with the picture, and the vignette
 * darkens the sum.
 */
#include "engine/renderer/postprocess/PostProcess.h"

#include "engine/renderer/postprocess/Bloom.h"
#include "engine/renderer/postprocess/ChromaticAberration.h"
#include "engine/renderer/postprocess/LensFlare.h"
#include "engine/renderer/postprocess/Vignette.h"

namespace kelvo::renderer {

void ApplyPostProcess(const FRenderPostProcess& Settings, int32 Width, int32 Height, std::span<FLinearColor> Pixels) {
  // The size is checked here, as FImageView does not compare its dimensions with the span.
  if (Settings.IsNeutral() || Width <= 0 || Height <= 0 || Pixels.size() != size_t(Width) * size_t(Height)) return;
  const post::FImageView Image{Width, Height, Pixels};
  // Both glows come from the image as rendered, not from each other.
  const post::FImage Flare = post::MakeLensFlare(Image, Settings.LensFlareIntensity);
  const post::FImage Glow = post::MakeBloom(Image, Settings.BloomIntensity);
  post::AddUpsampled(Image, Flare, 1.0f);
  post::AddUpsampled(Image, Glow, 1.0f);
  post::ApplyChromaticAberration(Image, Settings.ChromaticAberration);
  post::ApplyVignette(Image, Settings.VignetteIntensity);
}

}  // namespace kelvo::renderer
