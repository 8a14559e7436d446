/*
 * Divides each pixel's colour by its albedo, smooths the result over ever wider neighbourhoods and
 * multiplies the albedo back in. DenoiseImage unpacks the guides once, then runs FilterRows over
 * two buffers that swap roles after each pass. FilterRows reads one buffer and writes its own rows
 * of the other, so chunks need no locks. Variance travels with the colour: a pass updates it, and
 * the next derives its luminance tolerance from it.
 */
#include "engine/renderer/pathtracer/PathDenoiser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/tasks/ParallelFor.h"

namespace kelvo::renderer::pathtracer {
namespace {

// The strides 1, 2, 4, 8 and 16 with two taps a side let light spread up to 2 * 31 = 62 pixels
// along each axis.
constexpr int32 Passes = 5;
constexpr int32 RowsPerChunk = 8;
// How many of the pixel's own standard deviations a neighbour's luminance may differ by.
constexpr float LuminanceSigma = 4.0f;
constexpr float DepthSigma = 1.0f;
// Relative albedo difference at which a neighbour's weight falls to 1/e.
constexpr float AlbedoSigma = 0.1f;
// Keeps black surfaces from dividing by zero; added to the albedo and taken off again.
constexpr float AlbedoFloor = 0.004f;
// Weights by distance from the centre tap; a full row sums to 3/8 + 2 * (1/4 + 1/16) = 1.
constexpr float Kernel[3] = {3.0f / 8.0f, 1.0f / 4.0f, 1.0f / 16.0f};

struct FWorkPixel {
  // Colour over floored albedo; Variance is that of its luminance, in the same divided units.
  FRgb Irradiance;
  float Variance = 0.0f;
};

// The per-pixel guides the passes compare, unpacked once.
struct FGuidePixel {
  FVec3f Normal;
  FRgb Albedo;
  float AlbedoScale = 0.0f;  // the albedo's sum, for relative differences
  float Depth = 0.0f;
  float DepthSlope = 0.0f;  // largest depth change to a neighbour along x or y
  bool bSurface = false;
};

float Luminance(const FRgb& C) { return C.Luminance(); }

float PowerOf64(float X) {
  X *= X;  // 2
  X *= X;  // 4
  X *= X;  // 8
  X *= X;  // 16
  X *= X;  // 32
  return X * X;
}

std::vector<FGuidePixel> UnpackGuides(const FDenoiseGuides& G) {
  const int32 W = G.Width, H = G.Height;
  std::vector<FGuidePixel> Out(size_t(W) * size_t(H));
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) {
      const size_t I = size_t(Y) * size_t(W) + size_t(X);
      FGuidePixel& P = Out[I];
      P.bSurface = std::isfinite(G.Depth[I]);
      P.Albedo = G.Albedo[I];
      P.AlbedoScale = std::max(0.0f, P.Albedo.R + P.Albedo.G + P.Albedo.B);
      // The albedo is filled in before this, since pixels without a surface are divided by it and
      // compared on it too. Their infinite depth must stay out of the arithmetic below, where
      // infinity minus infinity gives NaN.
      if (!P.bSurface) continue;
      P.Depth = G.Depth[I];
      const FVec3f N = G.Normal[I];
      const float Length = std::sqrt(Dot(N, N));
      P.Normal = Length > 0.0f ? N * (1.0f / Length) : FVec3f{};
      // The gentler side of each axis, so that an edge next to the pixel does not count.
      const auto Slope = [&](int32 Dx, int32 Dy) {
        // With depth 10 between 10.2 and 15, the differences are 0.2 and 5, and 0.2 is kept.
        float Best = std::numeric_limits<float>::infinity();
        for (const int32 S : {-1, 1}) {
          const int32 Nx = X + S * Dx, Ny = Y + S * Dy;
          if (Nx < 0 || Ny < 0 || Nx >= W || Ny >= H) continue;
          const float Z = G.Depth[size_t(Ny) * size_t(W) + size_t(Nx)];
          if (std::isfinite(Z)) Best = std::min(Best, std::fabs(Z - P.Depth));
        }
        return std::isfinite(Best) ? Best : 0.0f;
      };
      P.DepthSlope = std::max(Slope(1, 0), Slope(0, 1));
    }
  return Out;
}

// The weight of neighbour Q for pixel P, before the kernel's.
float EdgeWeight(const FGuidePixel& P, const FGuidePixel& Q, float LumP, float LumQ, float LumScale, float Distance) {
  // Surface and environment never mix, and the depth and normal tests below run only when both
  // pixels have a surface.
  if (P.bSurface != Q.bSurface) return 0.0f;
  float Exponent = std::fabs(LumP - LumQ) * LumScale;
  const FRgb& A = P.Albedo;
  const FRgb& B = Q.Albedo;
  Exponent += (std::fabs(A.R - B.R) + std::fabs(A.G - B.G) + std::fabs(A.B - B.B)) /
              (AlbedoSigma * (P.AlbedoScale + 3.0f * AlbedoFloor));
  float Weight = 1.0f;
  if (P.bSurface) {
    const float Cos = Dot(P.Normal, Q.Normal);
    if (Cos <= 0.0f) return 0.0f;
    Weight = PowerOf64(std::min(Cos, 1.0f));
    // Tolerance grows with slope and distance, so a tilted plane is not taken for an edge. At
    // depth 10, slope 0.2 and distance 2 it is about 0.41: a difference of 0.4 adds about 1 to the
    // exponent, one of 5 about 12.
    Exponent += std::fabs(P.Depth - Q.Depth) / (DepthSigma * P.DepthSlope * Distance + 1e-3f * P.Depth + 1e-6f);
  }
  // A NaN exponent fails this comparison as well, so such a neighbour gets no weight.
  return Exponent < 30.0f ? Weight * std::exp(-Exponent) : 0.0f;
}

// The variance blurred over 3x3 (a tent), for a steadier edge-stopping scale.
float BlurredVariance(const std::vector<FWorkPixel>& In, int32 W, int32 H, int32 X, int32 Y) {
  float Sum = 0.0f, WeightSum = 0.0f;
  for (int32 Dy = -1; Dy <= 1; ++Dy)
    for (int32 Dx = -1; Dx <= 1; ++Dx) {
      const int32 Nx = X + Dx, Ny = Y + Dy;
      if (Nx < 0 || Ny < 0 || Nx >= W || Ny >= H) continue;
      const float K = (Dx == 0 ? 0.5f : 0.25f) * (Dy == 0 ? 0.5f : 0.25f);
      Sum += K * In[size_t(Ny) * size_t(W) + size_t(Nx)].Variance;
      WeightSum += K;
    }
  // Renormalises at the borders: a corner pixel of a larger image gathers only 0.5625 of the tent.
  // The centre is always counted, so the divisor is at least 0.25.
  return Sum / WeightSum;
}

void FilterRows(const std::vector<FGuidePixel>& Guides, const std::vector<FWorkPixel>& In, std::vector<FWorkPixel>& Out,
                int32 W, int32 H, int32 Stride, size_t Y0, size_t Y1) {
  for (int32 Y = int32(Y0); Y < int32(Y1); ++Y)
    for (int32 X = 0; X < W; ++X) {
      const size_t I = size_t(Y) * size_t(W) + size_t(X);
      const FGuidePixel& P = Guides[I];
      const float LumP = Luminance(In[I].Irradiance);
      const float Sigma = LuminanceSigma * std::sqrt(std::max(0.0f, BlurredVariance(In, W, H, X, Y)));
      // With zero variance only the tiny second term remains: at luminance 1, a difference of
      // 0.001 gives an exponent near 1000 and the neighbour is dropped.
      const float LumScale = 1.0f / (Sigma + 1e-6f * (std::fabs(LumP) + 1e-3f));
      FRgb Sum;
      float WeightSum = 0.0f, VarianceSum = 0.0f;
      for (int32 Ky = -2; Ky <= 2; ++Ky) {
        const int32 Ny = Y + Ky * Stride;
        if (Ny < 0 || Ny >= H) continue;
        for (int32 Kx = -2; Kx <= 2; ++Kx) {
          const int32 Nx = X + Kx * Stride;
          if (Nx < 0 || Nx >= W) continue;
          const size_t J = size_t(Ny) * size_t(W) + size_t(Nx);
          const float Distance = float(Stride) * std::sqrt(float(Kx * Kx + Ky * Ky));
          const float K = Kernel[std::abs(Kx)] * Kernel[std::abs(Ky)];
          // The centre skips the edge test, which would reject a surface whose normal is zero.
          // This keeps WeightSum at 9/64 or more for the divisions below.
          const float Weight =
              J == I ? K : K * EdgeWeight(P, Guides[J], LumP, Luminance(In[J].Irradiance), LumScale, Distance);
          if (Weight <= 0.0f) continue;
          Sum += In[J].Irradiance * Weight;
          WeightSum += Weight;
          // Weights are squared as for a sum of independent values. Equal variances under the full
          // kernel fall to about 7.5 percent in one pass, which narrows the next pass's tolerance.
          VarianceSum += Weight * Weight * In[J].Variance;
        }
      }
      Out[I].Irradiance = Sum * (1.0f / WeightSum);
      Out[I].Variance = VarianceSum / (WeightSum * WeightSum);
    }
}

}  // namespace

bool FDenoiseGuides::Fits(size_t PixelCount) const {
  // The signs are tested before the casts, as a negative size would turn into a huge size_t; the
  // product is taken in size_t to avoid int32 overflow.
  return Width > 0 && Height > 0 && size_t(Width) * size_t(Height) == PixelCount && Albedo.size() == PixelCount &&
         Normal.size() == PixelCount && Depth.size() == PixelCount && Variance.size() == PixelCount;
}

void DenoiseImage(const FDenoiseGuides& Guides, std::vector<FLinearColor>& Pixels) {
  if (!Guides.Fits(Pixels.size())) return;
  const int32 W = Guides.Width, H = Guides.Height;
  const std::vector<FGuidePixel> Unpacked = UnpackGuides(Guides);
  std::vector<FWorkPixel> A(Pixels.size()), B(Pixels.size());
  for (size_t I = 0; I < Pixels.size(); ++I) {
    const FRgb Albedo = Unpacked[I].Albedo;
    const FRgb Floored{std::max(Albedo.R, 0.0f) + AlbedoFloor, std::max(Albedo.G, 0.0f) + AlbedoFloor,
                       std::max(Albedo.B, 0.0f) + AlbedoFloor};
    const FLinearColor& C = Pixels[I];
    A[I].Irradiance = {C.R / Floored.R, C.G / Floored.G, C.B / Floored.B};
    const float Scale = Luminance(Floored);
    // Variance scales with the square of the divisor: 0.04 at a floored luminance of 0.2 becomes
    // 1. A non-finite value counts as 0, or it would spread to neighbours through the blur and the
    // sums.
    A[I].Variance = std::isfinite(Guides.Variance[I]) ? std::max(0.0f, Guides.Variance[I]) / (Scale * Scale) : 0.0f;
  }
  for (int32 Pass = 0; Pass < Passes; ++Pass) {
    const int32 Stride = 1 << Pass;
    // The lambda refers to A and B themselves, so every chunk must be done before the swap. After
    // it A holds the newest result, whatever the number of passes.
    kelvo::tasks::ParallelForChunks(size_t(H), RowsPerChunk,
                                    [&](size_t Y0, size_t Y1) { FilterRows(Unpacked, A, B, W, H, Stride, Y0, Y1); });
    std::swap(A, B);
  }
  for (size_t I = 0; I < Pixels.size(); ++I) {
    const FRgb Albedo = Unpacked[I].Albedo;
    const FRgb& Irradiance = A[I].Irradiance;
    FLinearColor& C = Pixels[I];
    // Must use the same clamp and floor as the division above, so that a pixel the filter left
    // alone gets its colour back, up to rounding.
    C.R = Irradiance.R * (std::max(Albedo.R, 0.0f) + AlbedoFloor);
    C.G = Irradiance.G * (std::max(Albedo.G, 0.0f) + AlbedoFloor);
    C.B = Irradiance.B * (std::max(Albedo.B, 0.0f) + AlbedoFloor);
  }
}

}  // namespace kelvo::renderer::pathtracer
