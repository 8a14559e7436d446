/*
 * Builds a mip chain downwards, each level read from the one just made and not from Top. The loop
 * ends at MaxLevels or once a side is below 2, so 5x4 gives 2x2, then 1x1. Levels already pushed
 * to the output serve as the source of the next.
 */
#include "model/importer/MipChain.h"

namespace kelvo::importer {

void AppendMipLevels(const FTexture2DMipMap& Top, int32 BlockBytes, int32 MaxLevels,
                     std::vector<FTexture2DMipMap>& OutLevels) {
  if (BlockBytes <= 0 || Top.SizeX <= 0 || Top.SizeY <= 0) return;
  const std::size_t B = static_cast<std::size_t>(BlockBytes);
  if (Top.BulkData.size() < static_cast<std::size_t>(Top.SizeX) * static_cast<std::size_t>(Top.SizeY) * B) return;

  const FTexture2DMipMap* Above = &Top;
  for (int32 Level = 0; Level < MaxLevels && Above->SizeX >= 2 && Above->SizeY >= 2; ++Level) {
    FTexture2DMipMap Next;
    Next.SizeX = Above->SizeX / 2;
    Next.SizeY = Above->SizeY / 2;
    const std::size_t W = static_cast<std::size_t>(Next.SizeX);
    const std::size_t H = static_cast<std::size_t>(Next.SizeY);
    const std::size_t Pitch = static_cast<std::size_t>(Above->SizeX) * B;
    Next.BulkData.resize(W * H * B);
    const uint8* Src = Above->BulkData.data();
    for (std::size_t Y = 0; Y < H; ++Y) {
      const uint8* Row0 = Src + (2 * Y) * Pitch;
      const uint8* Row1 = Row0 + Pitch;
      uint8* Out = Next.BulkData.data() + Y * W * B;
      for (std::size_t X = 0; X < W; ++X) {
        for (std::size_t C = 0; C < B; ++C) {
          // The sum is at most 4 * 255 = 1020, too large for a byte. Bytes 10, 20, 30 and 41 sum
          // to 101 and give 25.
          const unsigned Sum = unsigned(Row0[2 * X * B + C]) + Row0[(2 * X + 1) * B + C] + Row1[2 * X * B + C] +
                               Row1[(2 * X + 1) * B + C];
          Out[X * B + C] = static_cast<uint8>(Sum >> 2);
        }
      }
    }
    // Top may live in OutLevels itself: it is not read after this push.
    OutLevels.push_back(std::move(Next));
    // Taken anew after every push, because a growing vector may move its elements.
    Above = &OutLevels.back();
  }
}

}  // namespace kelvo::importer
