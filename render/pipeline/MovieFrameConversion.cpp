/*
 * Turns half-float pixels into 8-bit ones, one channel at a time. Colour goes either through a
 * table holding the sRGB byte of all 65536 half bit patterns or through plain linear rounding;
 * alpha takes the linear route in both cases. SrgbByte fills the table, so the pow call is paid
 * once per pattern and not per pixel.
 */
#include "render/pipeline/MovieFrameConversion.h"

#include <array>
#include <cmath>

namespace kelvo::render {

namespace {

uint8_t LinearByte(float Value) {
  if (!(Value > 0.0f)) return 0;  // negative, zero and NaN
  // Adding 0.5 before the floor rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp comes
  // before the cast because converting an out-of-range float to uint8_t is undefined.
  const float Scaled = std::floor(255.0f * Value + 0.5f);
  return Scaled >= 255.0f ? 255 : static_cast<uint8_t>(Scaled);
}

uint8_t SrgbByte(uint16_t Half) {
  if (Half & 0x8000u) return 0;
  if (Half >= 0x3C00u) return 255;  // 1.0 and above, infinity, NaN
  const double V = FFloat16::ToFloat(Half);
  // Pattern 0x3800 is 0.5, which gives S = 0.7354 and byte 188, against 128 on the linear path.
  const double S = V <= 0.0031308 ? 12.92 * V : 1.055 * std::pow(V, 0.41666666) - 0.055;
  const double Byte = std::floor(255.0 * S + 0.5);
  return Byte >= 255.0 ? 255 : Byte <= 0.0 ? 0 : static_cast<uint8_t>(Byte);
}

// One table for every pattern, built on first use and never changed.
const std::array<uint8_t, 65536>& SrgbTable() {
  static const std::array<uint8_t, 65536> Table = [] {
    std::array<uint8_t, 65536> Out{};
    for (uint32_t Pattern = 0; Pattern < Out.size(); ++Pattern) Out[Pattern] = SrgbByte(static_cast<uint16_t>(Pattern));
    return Out;
  }();
  return Table;
}

}  // namespace

uint8_t SrgbByteOfHalf(uint16_t Half) { return SrgbTable()[Half]; }

uint8_t LinearByteOfHalf(uint16_t Half) { return LinearByte(FFloat16::ToFloat(Half)); }

std::vector<FColor> ConvertHalfFrameToBgra8(std::span<const FFloat16Color> Pixels, bool bConvertToSrgb) {
  std::vector<FColor> Out(Pixels.size());
  const std::array<uint8_t, 65536>& Srgb = SrgbTable();
  for (std::size_t I = 0; I < Pixels.size(); ++I) {
    const FFloat16Color& P = Pixels[I];
    FColor& C = Out[I];
    if (bConvertToSrgb) {
      C.R = Srgb[P.R.Encoded];
      C.G = Srgb[P.G.Encoded];
      C.B = Srgb[P.B.Encoded];
    } else {
      C.R = LinearByteOfHalf(P.R.Encoded);
      C.G = LinearByteOfHalf(P.G.Encoded);
      C.B = LinearByteOfHalf(P.B.Encoded);
    }
    C.A = LinearByteOfHalf(P.A.Encoded);
  }
  return Out;
}

}  // namespace kelvo::render
