#pragma once
// Takes the grain out of a path-traced image: an edge-avoiding a-trous
// wavelet filter (five passes of a 5x5 B-spline kernel at strides 1 to 16)
// over the image divided by its first-hit albedo, so that texture is put
// back sharp afterwards. Neighbours count less the more their normal, depth
// and albedo differ, and the more their luminance differs relative to the
// pixel's own noise: converged pixels and edges between surfaces stay as
// they are. Only colour is filtered; alpha, coverage and stencil are not
// touched.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Types.h"
#include "engine/renderer/pathtracer/PathMath.h"

namespace kelvo::renderer::pathtracer {

// What the tracer learnt at each pixel's first hit, averaged over its samples.
struct FDenoiseGuides {
  int32 Width = 0;
  int32 Height = 0;
  // What the first hit reflects: base colour for surfaces; for the
  // environment, the radiance itself (so nothing is left to filter there).
  std::vector<FRgb> Albedo;
  std::vector<FVec3f> Normal;  // mean shading normal, not normalised; zero where nothing was met
  std::vector<float> Depth;    // mean distance to the first hit; infinite where nothing was met
  // Variance of each pixel's mean luminance (the pixel's noise), in the image's units.
  std::vector<float> Variance;

  bool Fits(size_t PixelCount) const;
};

// Filters Pixels (Width x Height, linear) in place. Does nothing when the
// guides do not fit the image. The result depends only on the inputs, not on
// how rows were shared out among threads.
void DenoiseImage(const FDenoiseGuides& Guides, std::vector<FLinearColor>& Pixels);

}  // namespace kelvo::renderer::pathtracer
