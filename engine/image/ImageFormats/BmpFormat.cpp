/*
 * Reads the header fields at their fixed offsets, checks them, then converts each row to top-down
 * BGRA. Besides plain 8, 24 and 32-bit data it takes 16 and 32-bit pixels described by channel
 * masks. Header, masks, palette and pixel extent are all checked against the buffer before the
 * pixel loop, which then reads unchecked except for palette indices. Out is left alone until those
 * checks pass, but a bad palette index leaves it partly filled.
 */
#include "engine/image/ImageFormats/BmpFormat.h"

#include <bit>

namespace kelvo::image {

namespace {

constexpr uint32 BiRgb = 0;
constexpr uint32 BiBitfields = 3;
constexpr size_t FileHeaderSize = 14;

// Does no bounds check: the caller must know that At + 4 bytes exist. Building the value byte by
// byte avoids any need for alignment or a little-endian host.
uint32 ReadU32(std::span<const uint8> Data, size_t At) {
  return uint32(Data[At]) | (uint32(Data[At + 1]) << 8) | (uint32(Data[At + 2]) << 16) | (uint32(Data[At + 3]) << 24);
}
uint16_t ReadU16(std::span<const uint8> Data, size_t At) { return uint16_t(Data[At] | (Data[At + 1] << 8)); }

// One channel of a BI_BITFIELDS pixel, scaled to 8 bits.
struct FChannelMask {
  uint32 Mask = 0;
  int Shift = 0;
  int Bits = 0;

  explicit FChannelMask(uint32 InMask) : Mask(InMask) {
    // An empty mask is left out because countr_zero would give 32, and shifting by that is
    // undefined. As an example, mask 0x07E0 gives Shift 5 and Bits 6.
    if (Mask != 0) {
      Shift = std::countr_zero(Mask);
      Bits = std::popcount(Mask >> Shift);
    }
  }
  uint8 Extract(uint32 Pixel, uint8 Default) const {
    // A channel the file does not describe gets the default: 0 for colours, 255 (opaque) for
    // alpha.
    if (Mask == 0) return Default;
    const uint32 Value = (Pixel & Mask) >> Shift;
    // Shifting 1u by 32 is undefined, so a full-width mask is handled apart.
    const uint32 Max = Bits >= 32 ? 0xFFFFFFFFu : ((1u << Bits) - 1u);
    // Adding half of Max rounds to nearest: 32 in a 6-bit channel gives (8160 + 31) / 63 = 130.
    // The product is 64-bit because wide masks would overflow 32 bits.
    return static_cast<uint8>((uint64_t(Value) * 255u + Max / 2) / Max);
  }
};

}  // namespace

bool DecodeBmp(std::span<const uint8> Data, FDecodedImage& Out, FString& Error) {
  if (Data.size() < FileHeaderSize + 4 || Data[0] != 'B' || Data[1] != 'M') {
    Error = "not a BMP file";
    return false;
  }
  const uint32 PixelOffset = ReadU32(Data, 10);
  const uint32 InfoSize = ReadU32(Data, 14);
  // At least 40 header bytes also guarantees that the fixed reads below, the last ending at offset
  // 50, stay inside the data.
  if (InfoSize < 40 || FileHeaderSize + size_t(InfoSize) > Data.size()) {
    Error = "unsupported or truncated BMP header";
    return false;
  }
  // Held in 64 bits so that negating the lowest 32-bit height cannot overflow.
  const int64_t Width = static_cast<int32>(ReadU32(Data, 18));
  const int64_t RawHeight = static_cast<int32>(ReadU32(Data, 22));
  const uint16_t BitCount = ReadU16(Data, 28);
  const uint32 Compression = ReadU32(Data, 30);
  const uint32 ColorsUsed = ReadU32(Data, 46);
  const bool TopDown = RawHeight < 0;
  const int64_t Height = TopDown ? -RawHeight : RawHeight;

  if (!CheckImageSize(Width, Height, Error)) return false;
  const bool Bitfields = Compression == BiBitfields && (BitCount == 32 || BitCount == 16);
  if (!(Compression == BiRgb && (BitCount == 8 || BitCount == 24 || BitCount == 32)) && !Bitfields) {
    Error = kelvo::str::Printf("unsupported BMP encoding (%u bits, compression %u)", unsigned(BitCount),
                               unsigned(Compression));
    return false;
  }

  // Masks follow a 40-byte header; later header versions carry them inside.
  uint32 Masks[4] = {0, 0, 0, 0};
  if (Bitfields) {
    // Headers of 56 bytes or more have a fourth mask, for alpha. With a 40-byte header the masks
    // lie beyond the header size checked earlier, so they need their own bounds check.
    const size_t MaskCount = InfoSize >= 56 ? 4 : 3;
    if (FileHeaderSize + 40 + MaskCount * 4 > Data.size()) {
      Error = "truncated BMP bit masks";
      return false;
    }
    for (size_t i = 0; i < MaskCount; ++i) Masks[i] = ReadU32(Data, FileHeaderSize + 40 + i * 4);
  }

  std::span<const uint8> Palette;
  if (BitCount == 8) {
    // Zero stands for the full 256 entries. Each entry takes four bytes.
    const uint32 Entries = ColorsUsed == 0 ? 256 : ColorsUsed;
    const size_t PaletteStart = FileHeaderSize + InfoSize;
    if (Entries > 256 || PaletteStart + size_t(Entries) * 4 > Data.size()) {
      Error = "bad BMP palette";
      return false;
    }
    Palette = Data.subspan(PaletteStart, size_t(Entries) * 4);
  }

  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, so (72 + 31) /
  // 32 = 3 words, or 12 bytes.
  const size_t Stride = ((size_t(BitCount) * size_t(Width) + 31) / 32) * 4;
  // Dividing the remaining bytes avoids a product that might overflow. Stride is at least 4
  // because the width is already known to be positive.
  if (PixelOffset > Data.size() || (Data.size() - PixelOffset) / Stride < size_t(Height)) {
    Error = "truncated BMP pixel data";
    return false;
  }

  Out.Width = static_cast<int32>(Width);
  Out.Height = static_cast<int32>(Height);
  Out.LinearRGBA.clear();
  Out.BGRA.assign(size_t(Width) * size_t(Height) * 4, 0);

  const FChannelMask Red(Masks[0]), Green(Masks[1]), Blue(Masks[2]), Alpha(Masks[3]);
  bool AnyAlpha = false;
  for (int64_t Y = 0; Y < Height; ++Y) {
    // A positive height means the bottom row is stored first: with 4 rows, output row 0 comes from
    // stored row 3.
    const int64_t SourceRow = TopDown ? Y : Height - 1 - Y;
    const uint8* Row = Data.data() + PixelOffset + size_t(SourceRow) * Stride;
    uint8* Dest = Out.BGRA.data() + size_t(Y) * size_t(Width) * 4;
    for (int64_t X = 0; X < Width; ++X, Dest += 4) {
      if (BitCount == 8) {
        const size_t Index = Row[X];
        // The palette may be shorter than 256 entries. With 16 entries it holds 64 bytes, so index
        // 16 is the first one refused.
        if (Index * 4 >= Palette.size()) {
          Error = "BMP palette index out of range";
          return false;
        }
        Dest[0] = Palette[Index * 4];
        Dest[1] = Palette[Index * 4 + 1];
        Dest[2] = Palette[Index * 4 + 2];
        Dest[3] = 255;
      } else if (Bitfields) {
        const uint32 Pixel = BitCount == 32 ? ReadU32(Data, Row - Data.data() + size_t(X) * 4)
                                            : ReadU16(Data, Row - Data.data() + size_t(X) * 2);
        Dest[0] = Blue.Extract(Pixel, 0);
        Dest[1] = Green.Extract(Pixel, 0);
        Dest[2] = Red.Extract(Pixel, 0);
        Dest[3] = Alpha.Extract(Pixel, 255);
      } else {
        const uint8* P = Row + size_t(X) * (BitCount / 8);
        Dest[0] = P[0];
        Dest[1] = P[1];
        Dest[2] = P[2];
        Dest[3] = BitCount == 32 ? P[3] : 255;
        AnyAlpha = AnyAlpha || (BitCount == 32 && P[3] != 0);
      }
    }
  }
  // Most writers leave the fourth byte of a plain 32-bit bitmap at zero: that means opaque.
  if (BitCount == 32 && !Bitfields && !AnyAlpha) {
    // Has to wait for the whole image, since a single non-zero alpha anywhere means the channel is
    // real and is kept.
    for (size_t i = 3; i < Out.BGRA.size(); i += 4) Out.BGRA[i] = 255;
  }
  return true;
}

}  // namespace kelvo::image
