#pragma once
// Lens flare: ghosts of the bright parts of the image, mirrored through its
// centre at several sizes and tinted, as reflections between lens elements
// draw them.

#include "engine/renderer/postprocess/PostImage.h"

namespace kelvo::renderer::post {

// The ghosts of Source, at an eighth of its size and scaled by the
// intensity, to be added with AddUpsampled; empty for an intensity of 0 or less.
FImage MakeLensFlare(const FImageView& Source, float Intensity);

}  // namespace kelvo::renderer::post
