#include "engine/renderer/pathtracer/EnvironmentSampler.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/Environment.h"

namespace kelvo::renderer::pathtracer {
namespace {

// Index i with Cdf[i] <= U < Cdf[i + 1]; Cdf is non-decreasing from 0 to 1.
size_t FindInterval(const float* Cdf, size_t Count, float U) {
  const float* It = std::upper_bound(Cdf, Cdf + Count + 1, U);
  const size_t I = size_t(std::max<std::ptrdiff_t>(It - Cdf - 1, 0));
  return std::min(I, Count - 1);
}

}  // namespace

FEnvironmentSampler::FEnvironmentSampler(const FRenderEnvironment& InEnv) : Env(InEnv) {
  const float A = Env.RotationDegrees * (Pi / 180.0f);
  CosRotation = std::cos(A);
  SinRotation = std::sin(A);
  if (!Env.IsValid() || Env.Intensity <= 0.0f) return;

  const size_t W = size_t(Env.Width), H = size_t(Env.Height);
  const std::vector<FLinearColor>& Px = *Env.Pixels;
  ColumnCdf.assign(H * (W + 1), 0.0f);
  RowWeight.assign(H, 0.0f);
  RowCdf.assign(H + 1, 0.0f);
  PixelPmf.assign(W * H, 0.0f);

  double Total = 0.0;
  for (size_t Y = 0; Y < H; ++Y) {
    const float SinTheta = std::sin(Pi * (float(Y) + 0.5f) / float(H));
    float* Cdf = &ColumnCdf[Y * (W + 1)];
    double Sum = 0.0;
    for (size_t X = 0; X < W; ++X) {
      const FLinearColor& C = Px[Y * W + X];
      const float L = std::max(0.0f, ToRgb(C).Luminance());
      PixelPmf[Y * W + X] = std::isfinite(L) ? L * SinTheta : 0.0f;
      Sum += PixelPmf[Y * W + X];
      Cdf[X + 1] = float(Sum);
    }
    if (Sum > 0.0) {
      for (size_t X = 1; X <= W; ++X) Cdf[X] = float(double(Cdf[X]) / Sum);
    }
    RowWeight[Y] = float(Sum);
    Total += Sum;
    RowCdf[Y + 1] = float(Total);
  }
  if (!(Total > 0.0) || !std::isfinite(Total)) return;
  for (size_t Y = 1; Y <= H; ++Y) RowCdf[Y] = float(double(RowCdf[Y]) / Total);
  for (float& P : PixelPmf) P = float(double(P) / Total);
  bCanSample = true;
}

FVec3f FEnvironmentSampler::ToWorld(const FVec3f& L) const {
  return {CosRotation * L.X - SinRotation * L.Y, SinRotation * L.X + CosRotation * L.Y, L.Z};
}

FRgb FEnvironmentSampler::Radiance(const FVec3f& WorldDirection) const {
  return ToRgb(SampleEnvironment(Env, WorldDirection));
}

bool FEnvironmentSampler::Sample(float U0, float U1, FEnvironmentSample& Out) const {
  if (!bCanSample) return false;
  const size_t W = size_t(Env.Width), H = size_t(Env.Height);
  const size_t Y = FindInterval(RowCdf.data(), H, U0);
  if (RowWeight[Y] <= 0.0f) return false;
  const float RowLo = RowCdf[Y], RowHi = RowCdf[Y + 1];
  const float DV = RowHi > RowLo ? std::clamp((U0 - RowLo) / (RowHi - RowLo), 0.0f, 1.0f) : 0.5f;
  const float* Cdf = &ColumnCdf[Y * (W + 1)];
  const size_t X = FindInterval(Cdf, W, U1);
  const float ColLo = Cdf[X], ColHi = Cdf[X + 1];
  const float DU = ColHi > ColLo ? std::clamp((U1 - ColLo) / (ColHi - ColLo), 0.0f, 1.0f) : 0.5f;

  const float U = (float(X) + DU) / float(W);
  const float V = (float(Y) + DV) / float(H);
  const float SinTheta = std::sin(Pi * V);
  const float Pmf = PixelPmf[Y * W + X];
  if (SinTheta <= 1e-6f || Pmf <= 0.0f) return false;
  Out.Direction = ToWorld(EquirectToDirection(U, V));
  Out.Pdf = Pmf * float(W * H) / (2.0f * Pi * Pi * SinTheta);
  Out.Radiance = Radiance(Out.Direction);
  return Out.Pdf > 0.0f && std::isfinite(Out.Pdf);
}

float FEnvironmentSampler::Pdf(const FVec3f& WorldDirection) const {
  if (!bCanSample) return 0.0f;
  const FVec2f UV = DirectionToEquirect(EnvironmentLocalDirection(Env, WorldDirection));
  const size_t W = size_t(Env.Width), H = size_t(Env.Height);
  const size_t X = std::min(size_t(std::max(0.0f, UV.X * float(W))), W - 1);
  const size_t Y = std::min(size_t(std::max(0.0f, UV.Y * float(H))), H - 1);
  const float SinTheta = std::sin(Pi * UV.Y);
  if (SinTheta <= 1e-6f) return 0.0f;
  return PixelPmf[Y * W + X] * float(W * H) / (2.0f * Pi * Pi * SinTheta);
}

}  // namespace kelvo::renderer::pathtracer
