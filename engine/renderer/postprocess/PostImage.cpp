/*
 * Supplies the operations the effects are built from: shrinking, blurring, thresholding, and
 * adding a small layer back at full size. Those that work on a whole image run through ForEachRow,
 * each row writing only its own output pixels. Positions pass between sizes as continuous
 * coordinates with pixel centres at +0.5, which keeps a layer aligned with the image it came from.
 */
#include "engine/renderer/postprocess/PostImage.h"

#include <algorithm>
#include <cmath>

#include "engine/tasks/ParallelFor.h"

namespace kelvo::renderer::post {

namespace {
constexpr float kMaxBright = 8.0f;  // most luminance above the threshold that glows
}  // namespace

// Fn may run for several rows at once, so it must not write what another row reads or writes. The
// callers capture locals by reference and use the results right after, so they need all rows done
// on return.
void ForEachRow(int32 Height, const std::function<void(int32)>& Fn) {
  if (Height <= 0) return;
  kelvo::tasks::ParallelForChunks(size_t(Height), 8, [&](size_t Begin, size_t End) {
    for (size_t Row = Begin; Row < End; ++Row) Fn(int32(Row));
  });
}

FLinearColor SampleBilinear(const FImage& Image, float X, float Y) {
  if (Image.Width <= 0 || Image.Height <= 0) return {0, 0, 0, 0};
  // X = 2.0 gives FX = 1.5, an even mix of pixels 1 and 2; anything up to 0.5 reads pixel 0 alone.
  const float FX = std::clamp(X - 0.5f, 0.0f, float(Image.Width - 1));
  const float FY = std::clamp(Y - 0.5f, 0.0f, float(Image.Height - 1));
  const int32 X0 = int32(FX), Y0 = int32(FY);
  const int32 X1 = std::min(X0 + 1, Image.Width - 1), Y1 = std::min(Y0 + 1, Image.Height - 1);
  const float TX = FX - float(X0), TY = FY - float(Y0);
  const auto P = [&](int32 PX, int32 PY) -> const FLinearColor& { return Image.Pixels[size_t(PY) * Image.Width + PX]; };
  const auto Mix = [](const FLinearColor& A, const FLinearColor& B, float T) {
    return FLinearColor(A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T);
  };
  return Mix(Mix(P(X0, Y0), P(X1, Y0), TX), Mix(P(X0, Y1), P(X1, Y1), TX), TY);
}

FImage Downsample(const FImageView& Source, int32 Factor) {
  Factor = std::max(Factor, 1);
  // Rounds up so the last rows are kept: 90 rows at Factor 4 give 23, the last averaging only rows
  // 88 and 89, which is why N is counted.
  FImage Out(std::max(1, (Source.Width + Factor - 1) / Factor), std::max(1, (Source.Height + Factor - 1) / Factor));
  ForEachRow(Out.Height, [&](int32 Y) {
    for (int32 X = 0; X < Out.Width; ++X) {
      FLinearColor Sum(0, 0, 0, 0);
      int32 N = 0;
      for (int32 SY = Y * Factor; SY < std::min((Y + 1) * Factor, Source.Height); ++SY)
        for (int32 SX = X * Factor; SX < std::min((X + 1) * Factor, Source.Width); ++SX, ++N) {
          const FLinearColor& C = Source.At(SX, SY);
          Sum.R += C.R, Sum.G += C.G, Sum.B += C.B;
        }
      const float K = N > 0 ? 1.0f / float(N) : 0.0f;
      Out.Pixels[size_t(Y) * Out.Width + X] = {Sum.R * K, Sum.G * K, Sum.B * K, 1.0f};
    }
  });
  return Out;
}

void GaussianBlur(FImage& Image, float Sigma) {
  if (!(Sigma > 0.0f) || Image.Width <= 0 || Image.Height <= 0) return;
  const int32 Radius = std::max(1, int32(std::ceil(Sigma * 3.0f)));
  std::vector<float> Weights(size_t(2 * Radius + 1));
  float Total = 0.0f;
  for (int32 I = -Radius; I <= Radius; ++I)
    Total += Weights[size_t(I + Radius)] = std::exp(-0.5f * I * I / (Sigma * Sigma));
  // Weights summing to 1 leave the brightness of an even area unchanged.
  for (float& W : Weights) W /= Total;
  FImage Tmp(Image.Width, Image.Height);
  // Horizontal then vertical, clamped at the borders.
  const auto Pass = [&](const FImage& From, FImage& To, bool bHorizontal) {
    ForEachRow(From.Height, [&](int32 Y) {
      for (int32 X = 0; X < From.Width; ++X) {
        float R = 0, G = 0, B = 0;
        for (int32 I = -Radius; I <= Radius; ++I) {
          const int32 SX = bHorizontal ? std::clamp(X + I, 0, From.Width - 1) : X;
          const int32 SY = bHorizontal ? Y : std::clamp(Y + I, 0, From.Height - 1);
          const FLinearColor& C = From.Pixels[size_t(SY) * From.Width + SX];
          const float W = Weights[size_t(I + Radius)];
          R += C.R * W, G += C.G * W, B += C.B * W;
        }
        To.Pixels[size_t(Y) * To.Width + X] = {R, G, B, 1.0f};
      }
    });
  };
  // Each pass needs a source apart from its target, as it would otherwise read neighbours that are
  // already blurred.
  Pass(Image, Tmp, true);
  Pass(Tmp, Image, false);
}

FLinearColor BrightPart(const FLinearColor& C, float Threshold) {
  const float Luma = 0.2126f * C.R + 0.7152f * C.G + 0.0722f * C.B;
  // The negated test also drops NaN. An infinite Luma would make K 0, and 0 times infinity is NaN,
  // which the blur would spread.
  if (!(Luma > Threshold) || !std::isfinite(Luma)) return {0, 0, 0, 1};
  // A visible sun glows, but does not flood the picture.
  const float K = std::min(Luma - Threshold, kMaxBright) / Luma;
  // Grey 2.0 at threshold 0.5 gets K = 0.75 and comes out as 1.5; grey 50000 is capped at 8.
  return {std::max(C.R, 0.0f) * K, std::max(C.G, 0.0f) * K, std::max(C.B, 0.0f) * K, 1.0f};
}

void AddUpsampled(const FImageView& Image, const FImage& Layer, float Scale) {
  // An effect that is off hands over an empty layer, which adds nothing.
  if (Layer.Width <= 0 || Layer.Height <= 0) return;
  const float SX = float(Layer.Width) / float(Image.Width), SY = float(Layer.Height) / float(Image.Height);
  ForEachRow(Image.Height, [&](int32 Y) {
    for (int32 X = 0; X < Image.Width; ++X) {
      const FLinearColor L = SampleBilinear(Layer, (float(X) + 0.5f) * SX, (float(Y) + 0.5f) * SY);
      FLinearColor& P = Image.At(X, Y);
      P.R += L.R * Scale, P.G += L.G * Scale, P.B += L.B * Scale;
    }
  });
}

}  // namespace kelvo::renderer::post
