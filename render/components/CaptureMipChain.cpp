/*
 * Builds a texture's smaller levels on the CPU, each from the level just before it. BuildMipChain
 * checks the format and mip 0's byte count, then sizes each new level and passes it to one of two
 * averaging helpers, chosen by pixel format. The helpers do no bounds checks and rely on that
 * validation and sizing.
 */
#include "render/components/CaptureMipChain.h"

#include <cstring>

#include "engine/core/Float16.h"

namespace kelvo::render {

namespace {

// 8-bit channels: the sum of four shifted right by 2, as the capture always did.
void HalveBytes(const FTexture2DMipMap& Source, FTexture2DMipMap& Out, std::size_t PixelBytes) {
  const std::size_t SourceRow = static_cast<std::size_t>(Source.SizeX) * PixelBytes;
  for (int32 Y = 0; Y < Out.SizeY; ++Y)
    for (int32 X = 0; X < Out.SizeX; ++X) {
      // Target pixel X reads source columns 2X and 2X + 1. For a source 5 wide the target is 2
      // wide, so the last column read is 3 and the read stays inside the row.
      const uint8* Top = Source.BulkData.data() + (2 * static_cast<std::size_t>(Y)) * SourceRow +
                         2 * static_cast<std::size_t>(X) * PixelBytes;
      const uint8* Bottom = Top + SourceRow;
      uint8* Target = Out.BulkData.data() + (static_cast<std::size_t>(Y) * Out.SizeX + X) * PixelBytes;
      // The sum is done in int, so four 255s (1020) do not overflow. 255, 255, 255 and 254 give
      // 1019 >> 2 = 254.
      for (std::size_t C = 0; C < PixelBytes; ++C)
        Target[C] = static_cast<uint8>((Top[C] + Top[PixelBytes + C] + Bottom[C] + Bottom[PixelBytes + C]) >> 2);
    }
}

// Half-float channels: the mean of four, rounded back to half.
void HalveHalfFloats(const FTexture2DMipMap& Source, FTexture2DMipMap& Out) {
  // Four half floats make 8 bytes per pixel, which must equal the block size BuildMipChain used to
  // size Out.
  constexpr std::size_t Channels = 4;
  constexpr std::size_t PixelBytes = Channels * sizeof(uint16_t);
  const std::size_t SourceRow = static_cast<std::size_t>(Source.SizeX) * PixelBytes;
  auto Read = [](const uint8* At) {
    uint16_t Bits = 0;
    // The level is a plain byte array, so memcpy reads the half without assuming alignment or
    // breaking aliasing rules.
    std::memcpy(&Bits, At, sizeof Bits);
    return FFloat16::ToFloat(Bits);
  };
  for (int32 Y = 0; Y < Out.SizeY; ++Y)
    for (int32 X = 0; X < Out.SizeX; ++X) {
      const uint8* Top = Source.BulkData.data() + (2 * static_cast<std::size_t>(Y)) * SourceRow +
                         2 * static_cast<std::size_t>(X) * PixelBytes;
      const uint8* Bottom = Top + SourceRow;
      uint8* Target = Out.BulkData.data() + (static_cast<std::size_t>(Y) * Out.SizeX + X) * PixelBytes;
      for (std::size_t C = 0; C < Channels; ++C) {
        const std::size_t At = C * sizeof(uint16_t);
        const float Mean =
            (Read(Top + At) + Read(Top + PixelBytes + At) + Read(Bottom + At) + Read(Bottom + PixelBytes + At)) * 0.25f;
        const uint16_t Bits = FFloat16::FromFloat(Mean);
        std::memcpy(Target + At, &Bits, sizeof Bits);
      }
    }
}

}  // namespace

// True also when mip 0 is too small to halve and the chain is just that level.
bool BuildMipChain(FTexturePlatformData& PlatformData) {
  if (PlatformData.Mips.empty()) return false;
  const int32 BlockBytes = GetPixelFormatBlockBytes(PlatformData.PixelFormat);
  const FTexture2DMipMap& Top = PlatformData.Mips.front();
  if (BlockBytes <= 0 || Top.SizeX <= 0 || Top.SizeY <= 0 ||
      Top.BulkData.size() != static_cast<std::size_t>(Top.SizeX) * Top.SizeY * static_cast<std::size_t>(BlockBytes))
    return false;
  const auto PixelBytes = static_cast<std::size_t>(BlockBytes);

  // Built once: any levels there were give way to levels made from mip 0.
  PlatformData.Mips.resize(1);
  for (int32 Level = 0; Level < MaxGeneratedMips; ++Level) {
    const FTexture2DMipMap& Source = PlatformData.Mips.back();
    // The shorter side ends the chain: 8 x 2 gives 4 x 1 and stops there.
    if (Source.SizeX < 2 || Source.SizeY < 2) break;
    // Next is filled as a local because push_back may move the levels and leave Source dangling;
    // Source must not be used after it.
    FTexture2DMipMap Next;
    Next.SizeX = Source.SizeX / 2;
    Next.SizeY = Source.SizeY / 2;
    Next.BulkData.resize(static_cast<std::size_t>(Next.SizeX) * Next.SizeY * PixelBytes);
    // Formats other than PF_FloatRGBA are averaged byte by byte, so a format with wider channels
    // needs a branch of its own.
    if (PlatformData.PixelFormat == EPixelFormat::PF_FloatRGBA)
      HalveHalfFloats(Source, Next);
    else
      HalveBytes(Source, Next, PixelBytes);
    PlatformData.Mips.push_back(std::move(Next));
  }
  return true;
}

}  // namespace kelvo::render
