/*
 * Turns an equirect image into running sums over a grid of cells, used both to pick directions and
 * to give the density of a known one. The distribution's constructor bins the pixels, normalises
 * the sums and builds the guides; its Sample then finds a row with one number and a column in that
 * row with the other. The sampler on top turns that UV into a rotated world direction, a
 * solid-angle density and a radiance. State is set in the constructors and only read afterwards.
 */
#include "engine/renderer/pathtracer/EnvironmentSampler.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/Environment.h"

namespace kelvo::renderer::pathtracer {
namespace {

// Index i with Cdf[i] <= U < Cdf[i + 1]; Cdf is non-decreasing from 0 to 1.
size_t FindInterval(const float* Cdf, size_t Count, float U) {
  // Finding the first entry above U and stepping back passes repeated entries, so empty cells are
  // skipped: {0, 0.25, 0.25, 1} with U = 0.25 gives 2, not 1.
  const float* It = std::upper_bound(Cdf, Cdf + Count + 1, U);
  const size_t I = size_t(std::max<std::ptrdiff_t>(It - Cdf - 1, 0));
  return std::min(I, Count - 1);
}

// The same interval as FindInterval, walked to from the guide's entry for U.
size_t FindGuidedInterval(const float* Cdf, const uint16* Guide, size_t Count, float U) {
  // The guide is only a starting guess, since rounding in U * Count can land a slot off; the two
  // walks correct it in either direction.
  size_t I = Guide[std::min(size_t(std::max(0.0f, U * float(Count))), Count - 1)];
  while (I > 0 && Cdf[I] > U) --I;
  while (I + 1 < Count && Cdf[I + 1] <= U) ++I;
  return I;
}

void BuildGuide(const float* Cdf, size_t Count, uint16* Guide) {
  // 16 bits are enough for an index because Count is at most MaxWidth, 1024.
  for (size_t K = 0; K < Count; ++K) Guide[K] = uint16(FindInterval(Cdf, Count, float(K) / float(Count)));
}

size_t Cell(float T, int32 Count) { return std::min(size_t(std::max(0.0f, T * float(Count))), size_t(Count - 1)); }

}  // namespace

FEnvironmentDistribution::FEnvironmentDistribution(const FRenderEnvironment& Env) {
  if (!Env.IsValid()) return;
  Width = std::min(Env.Width, MaxWidth);
  Height = std::min(Env.Height, MaxHeight);
  const size_t W = size_t(Width), H = size_t(Height);
  const size_t SrcW = size_t(Env.Width), SrcH = size_t(Env.Height);
  const std::vector<FLinearColor>& Px = *Env.Pixels;
  ColumnCdf.assign(H * (W + 1), 0.0f);
  RowCdf.assign(H + 1, 0.0f);

  // Mean luminance of each source row over the cell columns, then of the rows in a cell.
  std::vector<double> CellSum(W);
  double Total = 0.0;
  for (size_t Y = 0; Y < H; ++Y) {
    std::fill(CellSum.begin(), CellSum.end(), 0.0);
    // Integer bounds share out the source rows without gap or overlap: 1000 rows over 512 cells
    // give row 0 to cell 0 and rows 1 and 2 to cell 1.
    const size_t Y0 = Y * SrcH / H, Y1 = std::max(Y0 + 1, (Y + 1) * SrcH / H);
    for (size_t Sy = Y0; Sy < Y1; ++Sy)
      for (size_t X = 0; X < W; ++X) {
        const size_t X0 = X * SrcW / W, X1 = std::max(X0 + 1, (X + 1) * SrcW / W);
        for (size_t Sx = X0; Sx < X1; ++Sx) {
          const float L = ToRgb(Px[Sy * SrcW + Sx]).Luminance();
          // Skipped pixels still count in the divisor; a NaN let through would spoil every later
          // running sum.
          if (std::isfinite(L) && L > 0.0f) CellSum[X] += double(L) / double((X1 - X0) * (Y1 - Y0));
        }
      }
    const double SinTheta = std::sin(double(Pi) * (double(Y) + 0.5) / double(H));
    float* Cdf = &ColumnCdf[Y * (W + 1)];
    double Sum = 0.0;
    for (size_t X = 0; X < W; ++X) {
      Sum += CellSum[X] * SinTheta;
      Cdf[X + 1] = float(Sum);
    }
    // A black row keeps its zeros; it adds nothing to Total, so its interval in RowCdf is empty
    // too.
    if (Sum > 0.0)
      for (size_t X = 1; X <= W; ++X) Cdf[X] = float(double(Cdf[X]) / Sum);
    Total += Sum;
    RowCdf[Y + 1] = float(Total);
  }
  if (!(Total > 0.0) || !std::isfinite(Total)) return;
  for (size_t Y = 1; Y <= H; ++Y) RowCdf[Y] = float(double(RowCdf[Y]) / Total);
  RowGuide.resize(H);
  BuildGuide(RowCdf.data(), H, RowGuide.data());
  ColumnGuide.resize(H * W);
  for (size_t Y = 0; Y < H; ++Y) BuildGuide(&ColumnCdf[Y * (W + 1)], W, &ColumnGuide[Y * W]);
  bValid = true;
}

bool FEnvironmentDistribution::Sample(float U0, float U1, FVec2f& OutUV, float& OutCellProbability) const {
  if (!bValid) return false;
  const size_t W = size_t(Width), H = size_t(Height);
  const size_t Y = FindGuidedInterval(RowCdf.data(), RowGuide.data(), H, U0);
  const float RowLo = RowCdf[Y], RowHi = RowCdf[Y + 1];
  if (RowHi <= RowLo) return false;
  // The position of U0 within its interval also places the point inside the cell, so no further
  // random number is needed: an interval of 0.2 to 0.6 and U0 = 0.3 give DV = 0.25.
  const float DV = std::clamp((U0 - RowLo) / (RowHi - RowLo), 0.0f, 1.0f);
  const float* Cdf = &ColumnCdf[Y * (W + 1)];
  const size_t X = FindGuidedInterval(Cdf, &ColumnGuide[Y * W], W, U1);
  const float ColLo = Cdf[X], ColHi = Cdf[X + 1];
  if (ColHi <= ColLo) return false;
  const float DU = std::clamp((U1 - ColLo) / (ColHi - ColLo), 0.0f, 1.0f);
  OutUV = {(float(X) + DU) / float(W), (float(Y) + DV) / float(H)};
  OutCellProbability = (RowHi - RowLo) * (ColHi - ColLo);
  return OutCellProbability > 0.0f;
}

float FEnvironmentDistribution::CellProbability(const FVec2f& UV) const {
  if (!bValid) return 0.0f;
  const size_t X = Cell(UV.X, Width), Y = Cell(UV.Y, Height);
  const float* Cdf = &ColumnCdf[Y * (size_t(Width) + 1)];
  return (RowCdf[Y + 1] - RowCdf[Y]) * (Cdf[X + 1] - Cdf[X]);
}

FEnvironmentSampler::FEnvironmentSampler(const FRenderEnvironment& InEnv)
    : FEnvironmentSampler(InEnv, std::make_shared<const FEnvironmentDistribution>(InEnv)) {}

// InEnv is held by reference and must outlive the sampler. InDistribution must come from the same
// pixels, or the densities would not match the radiance.
FEnvironmentSampler::FEnvironmentSampler(const FRenderEnvironment& InEnv,
                                         std::shared_ptr<const FEnvironmentDistribution> InDistribution)
    : Env(InEnv), Distribution(std::move(InDistribution)) {
  const float A = Env.RotationDegrees * (Pi / 180.0f);
  CosRotation = std::cos(A);
  SinRotation = std::sin(A);
  bCanSample = Env.IsValid() && Env.Intensity > 0.0f && Distribution && Distribution->IsValid();
}

FVec3f FEnvironmentSampler::ToWorld(const FVec3f& L) const {
  return {CosRotation * L.X - SinRotation * L.Y, SinRotation * L.X + CosRotation * L.Y, L.Z};
}

// SampleEnvironment's lookup, with the rotation's sine and cosine taken
// once and the columns wrapped without a division.
FRgb FEnvironmentSampler::Radiance(const FVec3f& WorldDirection) const {
  if (!Env.IsValid()) return {};
  const FVec3f& D = WorldDirection;
  const FVec3f Local = Env.RotationDegrees == 0.0f
                           ? D
                           : FVec3f{CosRotation * D.X + SinRotation * D.Y, -SinRotation * D.X + CosRotation * D.Y, D.Z};
  const FVec2f UV = DirectionToEquirect(Local);
  const std::vector<FLinearColor>& Px = *Env.Pixels;
  const int32 W = Env.Width, H = Env.Height;
  // Pixel centres sit at half coordinates: UV.X = 0 gives X = -0.5, an equal blend of the last
  // column and column 0, which closes the seam. Rows are clamped instead, as the image does not
  // wrap over the poles.
  const float X = UV.X * float(W) - 0.5f;
  const float Y = std::clamp(UV.Y * float(H) - 0.5f, 0.0f, float(H - 1));
  const float FX = std::floor(X), FY = std::floor(Y);
  const float TX = X - FX, TY = Y - FY;
  const auto WrapX = [W](int64_t I) {
    if (I >= 0 && I < W) return int32(I);
    return int32(((I % W) + W) % W);
  };
  const int32 X0 = WrapX(int64_t(FX)), X1 = WrapX(int64_t(FX) + 1);
  const int32 Y0 = int32(FY), Y1 = std::min(Y0 + 1, H - 1);
  const FLinearColor& A = Px[size_t(Y0) * size_t(W) + size_t(X0)];
  const FLinearColor& B = Px[size_t(Y0) * size_t(W) + size_t(X1)];
  const FLinearColor& C = Px[size_t(Y1) * size_t(W) + size_t(X0)];
  const FLinearColor& E = Px[size_t(Y1) * size_t(W) + size_t(X1)];
  const auto Mix = [&](float a, float b, float c, float d) {
    return (a * (1 - TX) + b * TX) * (1 - TY) + (c * (1 - TX) + d * TX) * TY;
  };
  return FRgb{Mix(A.R, B.R, C.R, E.R), Mix(A.G, B.G, C.G, E.G), Mix(A.B, B.B, C.B, E.B)} * Env.Intensity;
}

bool FEnvironmentSampler::Sample(float U0, float U1, FEnvironmentSample& Out) const {
  if (!bCanSample) return false;
  FVec2f UV;
  float CellProbability = 0.0f;
  if (!Distribution->Sample(U0, U1, UV, CellProbability)) return false;
  const float SinTheta = std::sin(Pi * UV.Y);
  if (SinTheta <= 1e-6f) return false;
  Out.Direction = ToWorld(EquirectToDirection(UV.X, UV.Y));
  const float Cells = float(Distribution->GetWidth()) * float(Distribution->GetHeight());
  // Probability times cell count is the density over UV, and a unit of UV area at this row spans 2
  // * Pi * Pi * sin(theta) steradians. A product of 1 at the equator gives about 0.051.
  Out.Pdf = CellProbability * Cells / (2.0f * Pi * Pi * SinTheta);
  Out.Radiance = Radiance(Out.Direction);
  return Out.Pdf > 0.0f && std::isfinite(Out.Pdf);
}

// Runs Sample's mapping backwards, from world direction to UV to cell, with the same formula and
// pole cut-off. The two must change together, or the density reported for a direction would differ
// from the one it was picked with.
float FEnvironmentSampler::Pdf(const FVec3f& WorldDirection) const {
  if (!bCanSample) return 0.0f;
  const FVec2f UV = DirectionToEquirect(EnvironmentLocalDirection(Env, WorldDirection));
  const float SinTheta = std::sin(Pi * UV.Y);
  if (SinTheta <= 1e-6f) return 0.0f;
  const float Cells = float(Distribution->GetWidth()) * float(Distribution->GetHeight());
  return Distribution->CellProbability(UV) * Cells / (2.0f * Pi * Pi * SinTheta);
}

}  // namespace kelvo::renderer::pathtracer
