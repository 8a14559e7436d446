#pragma once
// Bloom: light from the bright parts of the image spread over their
// surroundings, as a lens and sensor scatter it. Worked at a quarter of the
// size, where wide blurs are cheap.

#include "engine/renderer/postprocess/PostImage.h"

namespace kelvo::renderer::post {

// The glow of Source, at a quarter of its size and scaled by the intensity,
// to be added with AddUpsampled; empty for an intensity of 0 or less.
FImage MakeBloom(const FImageView& Source, float Intensity);

}  // namespace kelvo::renderer::post
