/*
 * Turns a destination name into a colour space and converts linear pixels to it. The two display
 * spaces apply a transfer curve to each channel and keep the primaries; the two ACES spaces
 * multiply by a matrix and stay linear. The span version runs the single-pixel version over a
 * buffer.
 */
#include "render/pipeline/ColorSpaceTransform.h"

#include <algorithm>
#include <cmath>

namespace kelvo::render {

namespace {

using FMatrix3 = float[3][3];

// Linear Rec.709 / sRGB primaries (D65) to the ACES primaries (D60), with
// the Bradford adaptation, as the ACES reference transforms give them.
constexpr FMatrix3 Rec709ToAp0 = {
    {0.4397010f, 0.3829780f, 0.1773350f}, {0.0897923f, 0.8134230f, 0.0967616f}, {0.0175440f, 0.1115440f, 0.8707040f}};
// Each row adds up to about 1, so equal R, G and B stay equal and white stays white.
constexpr FMatrix3 Rec709ToAp1 = {
    {0.6130974f, 0.3395231f, 0.0473796f}, {0.0701937f, 0.9163539f, 0.0134524f}, {0.0206156f, 0.1095698f, 0.8698151f}};

FLinearColor Multiply(const FMatrix3& M, const FLinearColor& C) {
  return FLinearColor(M[0][0] * C.R + M[0][1] * C.G + M[0][2] * C.B, M[1][0] * C.R + M[1][1] * C.G + M[1][2] * C.B,
                      M[2][0] * C.R + M[2][1] * C.G + M[2][2] * C.B, C.A);
}

float SrgbEncode(float L) {
  // A negative base with a fractional power gives NaN, so negatives become 0. Values above 1 are
  // not clamped.
  L = std::max(L, 0.0f);
  // The two pieces meet near 0.0405 at the threshold, and 1 maps to 1.055 - 0.055 = 1.
  return L <= 0.0031308f ? 12.92f * L : 1.055f * std::pow(L, 1.0f / 2.4f) - 0.055f;
}

float Rec709Encode(float L) {
  L = std::max(L, 0.0f);
  // At 0.018 both pieces give about 0.081, so the curve has no visible step.
  return L < 0.018f ? 4.5f * L : 1.099f * std::pow(L, 0.45f) - 0.099f;
}

}  // namespace

EOutputColorSpace OutputColorSpaceFromName(std::string_view Name) {
  struct FNamed {
    const char* Name;
    EOutputColorSpace Space;
  };
  constexpr FNamed Known[] = {{"Output - sRGB", EOutputColorSpace::Srgb},
                              {"Output - Rec.709", EOutputColorSpace::Rec709},
                              {"ACES - ACES2065-1", EOutputColorSpace::Aces2065_1},
                              {"ACES - ACEScg", EOutputColorSpace::AcesCg}};
  for (const FNamed& Each : Known)
    if (kelvo::str::EqualsIgnoreCase(Name, Each.Name)) return Each.Space;
  // An unknown name is not reported; the pixels simply stay linear.
  return EOutputColorSpace::Linear;
}

FLinearColor ApplyOutputColorSpace(EOutputColorSpace Space, const FLinearColor& C) {
  switch (Space) {
    case EOutputColorSpace::Srgb:
      return FLinearColor(SrgbEncode(C.R), SrgbEncode(C.G), SrgbEncode(C.B), C.A);
    case EOutputColorSpace::Rec709:
      return FLinearColor(Rec709Encode(C.R), Rec709Encode(C.G), Rec709Encode(C.B), C.A);
    case EOutputColorSpace::Aces2065_1:
      return Multiply(Rec709ToAp0, C);
    case EOutputColorSpace::AcesCg:
      return Multiply(Rec709ToAp1, C);
    case EOutputColorSpace::Linear:
      break;
  }
  return C;
}

void ApplyOutputColorSpace(EOutputColorSpace Space, std::span<FLinearColor> Pixels) {
  if (Space == EOutputColorSpace::Linear) return;
  for (FLinearColor& Pixel : Pixels) Pixel = ApplyOutputColorSpace(Space, Pixel);
}

}  // namespace kelvo::render
