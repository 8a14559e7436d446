/*
 * Reduces images to 8 bits per channel. Half and float pixels are read as linear colour,
 * optionally put through the sRGB curve and rounded, in chunks shared among worker threads; 8-bit
 * pixels are just copied. The result is a new image and the source stays unchanged.
 */
#include "engine/movie_pipeline/ImagePixelData.h"

#include <algorithm>
#include <cmath>

#include "engine/tasks/ParallelFor.h"

namespace {

// Clamping first keeps negative values away from pow, which would return NaN for them. A linear
// 0.5 comes out as about 0.735, which quantises to 188.
float LinearToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Rounds to the nearest step: 0.5 gives 127.5 and so 128.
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
  // Reached only when Type holds a value outside the enumeration.
  return 0;
}

namespace kelvo::movie_pipeline {

std::unique_ptr<FImagePixelData> QuantizeImagePixelDataToBitDepth(
    const FImagePixelData& InData, int32 TargetBitDepth, std::shared_ptr<const FImagePixelDataPayload> InPayload,
    bool bConvertToSrgb) {
  if (TargetBitDepth != 8 || !InData.IsDataWellFormed()) return nullptr;
  // Without a payload of its own the result shares the source's, so the pass and frame still
  // travel with it.
  if (!InPayload) InPayload = InData.GetPayload();
  std::vector<FColor> out;
  // A whole frame of pixels each with its own curve: shared out on the thread pool.
  const auto convert = [&](const auto& pixels, const auto& toLinear) {
    // Sized before the workers start, so each chunk writes its own elements and needs no lock.
    out.resize(pixels.size());
    kelvo::tasks::ParallelForChunks(pixels.size(), 16384, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) out[i] = ToColor(toLinear(pixels[i]), bConvertToSrgb);
    });
  };
  switch (InData.GetType()) {
    // The sRGB flag is not consulted for this type.
    case EImagePixelType::Color:
      // Already 8-bit: copied as it is.
      out = static_cast<const TImagePixelData<FColor>&>(InData).Pixels;
      break;
    case EImagePixelType::Float16:
      convert(static_cast<const TImagePixelData<FFloat16Color>&>(InData).Pixels,
              [](const FFloat16Color& p) { return p.GetFloats(); });
      break;
    case EImagePixelType::Float32:
      convert(static_cast<const TImagePixelData<FLinearColor>&>(InData).Pixels,
              [](const FLinearColor& p) { return p; });
      break;
  }
  return std::make_unique<TImagePixelData<FColor>>(InData.GetSize(), std::move(out), std::move(InPayload));
}

}  // namespace kelvo::movie_pipeline
