#pragma once
// Chromatic aberration: red and blue imaged at slightly different sizes, so
// colour fringes grow towards the edges of the picture.

#include "engine/renderer/postprocess/PostImage.h"

namespace kelvo::renderer::post {

// Shifts red outwards and blue inwards in place; 0 or less leaves the image as it is.
void ApplyChromaticAberration(const FImageView& Image, float Intensity);

}  // namespace kelvo::renderer::post
