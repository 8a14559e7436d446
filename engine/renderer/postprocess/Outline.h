#pragma once
// An outline around a masked part of the picture: how the views show the
// material the material list highlights.

#include <span>

#include "engine/core/Math.h"
#include "engine/core/Types.h"

namespace kelvo::renderer {

// Paints Color (blended by its alpha) on the pixels outside the mask (Mask
// below one half) that lie within Thickness pixels of one inside it.
// Nothing happens when the sizes do not match.
void DrawOutline(int32 Width, int32 Height, std::span<FLinearColor> Pixels, std::span<const float> Mask,
                 const FLinearColor& Color, int32 Thickness = 2);

}  // namespace kelvo::renderer
