#pragma once
// The post-process passes over a resolved image, in the order a lens and
// sensor produce them: bloom and lens flare from the bright parts, then the
// colour fringes, then the vignette. Exposure is not among them: the
// renderers scale their output by the camera's exposure already.

#include <span>

#include "engine/core/Math.h"
#include "engine/core/Types.h"
#include "engine/renderer/postprocess/PostProcessSettings.h"

namespace kelvo::renderer {

// Pixels: Width * Height linear colours, rows top down; alpha is left as it
// is. Neutral settings, or a pixel count that does not match, leave them untouched.
void ApplyPostProcess(const FRenderPostProcess& Settings, int32 Width, int32 Height, std::span<FLinearColor> Pixels);

}  // namespace kelvo::renderer
