#pragma once
// The destination colour spaces a job configuration may select
// ("KELVO.ColorSpace"), applied by the render pass to the linear pixels it
// resolves (linear Rec.709 primaries, the renderer's working space), so that
// every output stores them without a further curve.

#include <span>

#include "engine/core/Math.h"
#include "engine/core/String.h"

namespace kelvo::render {

enum class EOutputColorSpace : uint8 {
  Linear,      // "None" or a name we do not know: the values as rendered
  Srgb,        // "Output - sRGB"
  Rec709,      // "Output - Rec.709"
  Aces2065_1,  // "ACES - ACES2065-1" (AP0, linear)
  AcesCg,      // "ACES - ACEScg" (AP1, linear)
};

// The colour space of a destination name, compared without regard to case.
EOutputColorSpace OutputColorSpaceFromName(std::string_view Name);

// Transforms colour in place; alpha is left as it is.
void ApplyOutputColorSpace(EOutputColorSpace Space, std::span<FLinearColor> Pixels);
FLinearColor ApplyOutputColorSpace(EOutputColorSpace Space, const FLinearColor& Pixel);

}  // namespace kelvo::render
