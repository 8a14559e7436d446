/*
 * Blends a colour into each unmasked pixel that has a masked one within a circular reach, deciding
 * from the mask alone, so painted pixels never affect their neighbours.
 */
#include "engine/renderer/postprocess/Outline.h"

#include <algorithm>

#include "engine/renderer/postprocess/PostImage.h"

namespace kelvo::renderer {

void DrawOutline(int32 Width, int32 Height, std::span<FLinearColor> Pixels, std::span<const float> Mask,
                 const FLinearColor& Color, int32 Thickness) {
  const size_t Count = size_t(std::max(Width, 0)) * size_t(std::max(Height, 0));
  // Also guards the indexing below: both spans must hold exactly Width * Height entries.
  if (Count == 0 || Pixels.size() != Count || Mask.size() != Count || Thickness <= 0) return;
  const float Alpha = std::clamp(Color.A, 0.0f, 1.0f);
  const auto Inside = [&](int32 X, int32 Y) { return Mask[size_t(Y) * Width + X] >= 0.5f; };
  post::ForEachRow(Height, [&](int32 Y) {
    for (int32 X = 0; X < Width; ++X) {
      if (Inside(X, Y)) continue;
      bool bNear = false;
      for (int32 DY = -Thickness; DY <= Thickness && !bNear; ++DY)
        for (int32 DX = -Thickness; DX <= Thickness && !bNear; ++DX) {
          const int32 NX = X + DX, NY = Y + DY;
          // The bounds are tested before Inside reads the mask. At Thickness 2 the offset (1, 1)
          // counts, as 2 <= 4, but (2, 1) does not, as 5 > 4.
          bNear = NX >= 0 && NY >= 0 && NX < Width && NY < Height && DX * DX + DY * DY <= Thickness * Thickness &&
                  Inside(NX, NY);
        }
      if (!bNear) continue;
      FLinearColor& P = Pixels[size_t(Y) * Width + X];
      P.R += (Color.R - P.R) * Alpha, P.G += (Color.G - P.G) * Alpha, P.B += (Color.B - P.B) * Alpha;
    }
  });
}

}  // namespace kelvo::renderer
