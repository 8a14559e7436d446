#pragma once
// Vignette: the picture darkens towards its corners, as a lens lets less
// light reach the edges of the sensor.

#include "engine/renderer/postprocess/PostImage.h"

namespace kelvo::renderer::post {

// Darkens in place; 0 or less leaves the image as it is, 1 is strong.
void ApplyVignette(const FImageView& Image, float Intensity);

// The factor a pixel is multiplied by, R the distance from the centre (0)
// to a corner (1).
float VignetteFactor(float Intensity, float R);

}  // namespace kelvo::renderer::post
