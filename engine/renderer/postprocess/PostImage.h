#pragma once
// A linear RGB image the post-process passes work on: a view of the caller's
// pixels, or a smaller working copy. Alpha is never touched.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Types.h"

namespace kelvo::renderer::post {

struct FImageView {
  int32 Width = 0;
  int32 Height = 0;
  std::span<FLinearColor> Pixels;  // Width * Height, rows top down
  FLinearColor& At(int32 X, int32 Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

struct FImage {
  int32 Width = 0;
  int32 Height = 0;
  std::vector<FLinearColor> Pixels;
  FImage() = default;
  FImage(int32 InWidth, int32 InHeight)
      : Width(InWidth), Height(InHeight), Pixels(size_t(InWidth) * size_t(InHeight), FLinearColor(0, 0, 0, 0)) {}
  FImageView View() { return {Width, Height, Pixels}; }
};

// Bilinear read at continuous pixel coordinates (pixel centres at +0.5),
// clamped to the border.
FLinearColor SampleBilinear(const FImage& Image, float X, float Y);

// A quarter (or other) size copy: each output pixel the mean of a Factor x Factor box.
FImage Downsample(const FImageView& Source, int32 Factor);

// Separable Gaussian blur in place, Sigma in pixels of the image.
void GaussianBlur(FImage& Image, float Sigma);

// The part of a colour above a luminance threshold, its hue kept: what glows.
FLinearColor BrightPart(const FLinearColor& C, float Threshold);

// Image += Scale * Layer, Layer upsampled bilinearly to the image's size.
void AddUpsampled(const FImageView& Image, const FImage& Layer, float Scale);

// Runs Fn(Row) for every row, spread over the task pool.
void ForEachRow(int32 Height, const std::function<void(int32)>& Fn);

}  // namespace kelvo::renderer::post
