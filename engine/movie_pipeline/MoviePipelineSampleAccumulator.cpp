/*
 * Sums a frame's samples per pixel in linear floats and divides by their number only when
 * resolving. Reset fixes the size and must come before the samples; AddSample takes one image at a
 * time, and Resolve averages and then converts to half floats. The sums are left untouched by
 * resolving. Pixel work is split into chunks that each write their own index range, so the workers
 * need no lock.
 */
#include "engine/movie_pipeline/MoviePipelineSampleAccumulator.h"

#include <algorithm>

#include "engine/tasks/ParallelFor.h"

namespace {
// Pixels per chunk of work on the thread pool.
constexpr std::size_t kChunk = 16384;
}  // namespace

void FMoviePipelineSampleAccumulator::Reset(FIntPoint InSize) {
  Size = InSize;
  // A zero or negative side gives an empty buffer rather than a size computed from a negative
  // area.
  Sum.assign(InSize.X > 0 && InSize.Y > 0 ? std::size_t(InSize.Area()) : 0, FLinearColor(0, 0, 0, 0));
  NumSamples = 0;
}

bool FMoviePipelineSampleAccumulator::AddSample(const kelvo::renderer::FRenderedImage& Image,
                                                EMoviePipelineAlphaSource AlphaSource) {
  // All checks come before the first addition, so a rejected image leaves both the sums and the
  // count as they were.
  if (Image.Width != Size.X || Image.Height != Size.Y || Image.Pixels.size() != Sum.size()) return false;
  if (AlphaSource == EMoviePipelineAlphaSource::LayerCoverage && Image.LayerCoverage.size() != Sum.size()) return false;
  // A layer that keeps the ground's shadow: the shadow is black over what the
  // layer leaves uncovered, so the colour keeps the layer's premultiplied part.
  const bool bShadow =
      AlphaSource == EMoviePipelineAlphaSource::LayerCoverage && Image.ShadowOpacity.size() == Sum.size();
  kelvo::tasks::ParallelForChunks(Sum.size(), kChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const FLinearColor& p = Image.Pixels[i];
      float alpha = 1.0f, scale = 1.0f;
      if (AlphaSource == EMoviePipelineAlphaSource::ImageAlpha) alpha = p.A;
      if (AlphaSource == EMoviePipelineAlphaSource::LayerCoverage) alpha = Image.LayerCoverage[i];
      if (bShadow) {
        const float covered = std::clamp(alpha, 0.0f, 1.0f);
        // With coverage 0.25 and shadow 0.5, alpha is 0.25 + 0.75 * 0.5 = 0.625 and the colour
        // scale 0.25 / 0.625 = 0.4. Colour times alpha is then still 0.25 of the pixel's colour.
        alpha = covered + (1.0f - covered) * std::clamp(Image.ShadowOpacity[i], 0.0f, 1.0f);
        // Alpha 0 keeps scale 1, which avoids dividing zero by zero.
        if (alpha > 0.0f) scale = covered / alpha;
      }
      Sum[i].R += p.R * scale;
      Sum[i].G += p.G * scale;
      Sum[i].B += p.B * scale;
      Sum[i].A += alpha;
    }
  });
  // Counted once per image, after the chunks have run, since the count is the divisor for every
  // pixel.
  ++NumSamples;
  return true;
}

std::vector<FLinearColor> FMoviePipelineSampleAccumulator::ResolveLinear() const {
  std::vector<FLinearColor> out(Sum.size(), FLinearColor(0, 0, 0, 0));
  // Returns the zeroed pixels before the division by the sample count.
  if (NumSamples == 0) return out;
  const float scale = 1.0f / static_cast<float>(NumSamples);
  kelvo::tasks::ParallelForChunks(Sum.size(), kChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      out[i] = FLinearColor(Sum[i].R * scale, Sum[i].G * scale, Sum[i].B * scale, Sum[i].A * scale);
  });
  return out;
}

std::vector<FFloat16Color> FMoviePipelineSampleAccumulator::ToHalf(const std::vector<FLinearColor>& Pixels) {
  std::vector<FFloat16Color> out(Pixels.size());
  kelvo::tasks::ParallelForChunks(Pixels.size(), kChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = FFloat16Color(Pixels[i]);
  });
  return out;
}

std::vector<FFloat16Color> FMoviePipelineSampleAccumulator::Resolve() const { return ToHalf(ResolveLinear()); }
