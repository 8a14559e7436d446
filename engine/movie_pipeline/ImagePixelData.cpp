#include "engine/movie_pipeline/ImagePixelData.h"

#include <algorithm>
#include <cmath>

namespace {

float LinearToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

uint8 Quantise(float c) { return static_cast<uint8>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

FColor ToColor(const FLinearColor& c, bool bSrgb) {
  if (bSrgb)
    return FColor(Quantise(LinearToSrgb(c.R)), Quantise(LinearToSrgb(c.G)), Quantise(LinearToSrgb(c.B)), Quantise(c.A));
  return FColor(Quantise(c.R), Quantise(c.G), Quantise(c.B), Quantise(c.A));
}

}  // namespace

int32 FImagePixelData::GetBitDepth() const noexcept {
  switch (Type) {
    case EImagePixelType::Color:
      return 8;
    case EImagePixelType::Float16:
      return 16;
    case EImagePixelType::Float32:
      return 32;
  }
  return 0;
}

namespace kelvo::movie_pipeline {

std::unique_ptr<FImagePixelData> QuantizeImagePixelDataToBitDepth(
    const FImagePixelData& InData, int32 TargetBitDepth, std::shared_ptr<const FImagePixelDataPayload> InPayload,
    bool bConvertToSrgb) {
  if (TargetBitDepth != 8 || !InData.IsDataWellFormed()) return nullptr;
  if (!InPayload) InPayload = InData.GetPayload();
  std::vector<FColor> out;
  out.reserve(InData.GetNumPixels());
  switch (InData.GetType()) {
    case EImagePixelType::Color: {
      // Already 8-bit: copied as it is.
      const auto& pixels = static_cast<const TImagePixelData<FColor>&>(InData).Pixels;
      out = pixels;
      break;
    }
    case EImagePixelType::Float16:
      for (const FFloat16Color& p : static_cast<const TImagePixelData<FFloat16Color>&>(InData).Pixels)
        out.push_back(ToColor(p.GetFloats(), bConvertToSrgb));
      break;
    case EImagePixelType::Float32:
      for (const FLinearColor& p : static_cast<const TImagePixelData<FLinearColor>&>(InData).Pixels)
        out.push_back(ToColor(p, bConvertToSrgb));
      break;
  }
  return std::make_unique<TImagePixelData<FColor>>(InData.GetSize(), std::move(out), std::move(InPayload));
}

}  // namespace kelvo::movie_pipeline
