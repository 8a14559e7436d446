#pragma once
// Adds up the samples of one frame of one pass and resolves them into the
// frame's half-float RGBA pixels (the average of the samples).

#include <vector>

#include "engine/core/Float16.h"
#include "engine/core/IntPoint.h"
#include "engine/renderer/RenderScene.h"

enum class EMoviePipelineAlphaSource : uint8 {
  Opaque,         // alpha 1
  ImageAlpha,     // the renderer's alpha
  LayerCoverage,  // the fraction of the pixel covered by the stencil layer
};

class FMoviePipelineSampleAccumulator {
 public:
  // Starts a frame of the given size; earlier samples are dropped.
  void Reset(FIntPoint InSize);
  // False (nothing added) when the image is not of the accumulator's size or
  // has no coverage for a LayerCoverage alpha.
  bool AddSample(const kelvo::renderer::FRenderedImage& Image, EMoviePipelineAlphaSource AlphaSource);
  int32 GetNumSamples() const noexcept { return NumSamples; }
  FIntPoint GetSize() const noexcept { return Size; }
  // The average; an accumulator without samples resolves to transparent black.
  std::vector<FFloat16Color> Resolve() const;
  std::vector<FLinearColor> ResolveLinear() const;
  // Linear pixels as the frame's half floats.
  static std::vector<FFloat16Color> ToHalf(const std::vector<FLinearColor>& Pixels);

 private:
  FIntPoint Size;
  std::vector<FLinearColor> Sum;
  int32 NumSamples = 0;
};
