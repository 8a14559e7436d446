#include "model/importer/MipChain.h"

#include "engine/tasks/ParallelFor.h"

namespace kelvo::importer {
namespace {

// One level from the one above; with the pixel size a constant the compiler
// unrolls and vectorises the channel loop (textures are 4 bytes a pixel).
template <std::size_t TBytes>
void HalveRows(const uint8* Src, std::size_t Pitch, std::size_t W, std::size_t H, std::size_t B, uint8* Dst) {
  const std::size_t Bytes = TBytes ? TBytes : B;
  for (std::size_t Y = 0; Y < H; ++Y) {
    const uint8* Row0 = Src + (2 * Y) * Pitch;
    const uint8* Row1 = Row0 + Pitch;
    uint8* Out = Dst + Y * W * Bytes;
    for (std::size_t X = 0; X < W; ++X) {
      for (std::size_t C = 0; C < Bytes; ++C) {
        const unsigned Sum = unsigned(Row0[2 * X * Bytes + C]) + Row0[(2 * X + 1) * Bytes + C] +
                             Row1[2 * X * Bytes + C] + Row1[(2 * X + 1) * Bytes + C];
        Out[X * Bytes + C] = static_cast<uint8>(Sum >> 2);
      }
    }
  }
}

constexpr std::size_t MinPixelsForBands = 256 * 256;
constexpr std::size_t RowsPerBand = 64;

}  // namespace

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
    uint8* Dst = Next.BulkData.data();
    // The large levels in bands on the pool: a 2048x2048 texture's chain is
    // a few milliseconds that its import would otherwise wait for after the
    // decode. Bands are of whole output rows, so the result does not change.
    kelvo::tasks::ParallelForChunks(H, W * H >= MinPixelsForBands ? RowsPerBand : H,
                                    [&](std::size_t Begin, std::size_t End) {
                                      const uint8* From = Src + 2 * Begin * Pitch;
                                      uint8* To = Dst + Begin * W * B;
                                      if (B == 4) {
                                        HalveRows<4>(From, Pitch, W, End - Begin, B, To);
                                      } else {
                                        HalveRows<0>(From, Pitch, W, End - Begin, B, To);
                                      }
                                    });
    // Top may live in OutLevels itself: it is not read after this push.
    OutLevels.push_back(std::move(Next));
    Above = &OutLevels.back();
  }
}

}  // namespace kelvo::importer
