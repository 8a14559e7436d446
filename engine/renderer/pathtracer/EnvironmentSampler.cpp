/*
 * Turns the brightness of an equirect image into cumulative tables, one over the rows and one per
 * row over its columns, and draws directions from them. The distribution works purely in image
 * space and is only read once built, while the sampler adds rotation, intensity and the change
 * from image area to solid angle. Sample and Pdf must keep using the same cell probabilities and
 * the same conversion, since the integrator weighs light samples against BSDF samples with both.
 */
#include "engine/renderer/pathtracer/EnvironmentSampler.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/Environment.h"

namespace kelvo::renderer::pathtracer {
namespace {

// Index i with Cdf[i] <= U < Cdf[i + 1]; Cdf is non-decreasing from 0 to 1.
size_t FindInterval(const float* Cdf, size_t Count, float U) {
  // upper_bound steps past equal entries, so cells of zero width are skipped: with {0, 0, 0.5, 1}
  // and U = 0 it stops at 0.5 and the result is cell 1, not the empty cell 0.
  const float* It = std::upper_bound(Cdf, Cdf + Count + 1, U);
  const size_t I = size_t(std::max<std::ptrdiff_t>(It - Cdf - 1, 0));
  // U = 1 runs off the end of the table and is brought back to the last cell.
  return std::min(I, Count - 1);
}

// A coordinate of exactly 1 belongs to the last cell: with Count = 4, T = 1 gives 4, limited to 3.
size_t Cell(float T, int32 Count) { return std::min(size_t(std::max(0.0f, T * float(Count))), size_t(Count - 1)); }

}  // namespace

// An early return leaves bValid false, which makes Sample fail and CellProbability return 0
// without touching the tables.
FEnvironmentDistribution::FEnvironmentDistribution(const FRenderEnvironment& Env) {
  if (!Env.IsValid()) return;
  // The grid is never finer than the image, so every cell holds at least one source pixel.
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
    // Integer bounds tile the image without gaps or overlap, though cells may differ in size: 1000
    // rows in 512 cells give cell 0 row 0 and cell 1 rows 1 and 2.
    const size_t Y0 = Y * SrcH / H, Y1 = std::max(Y0 + 1, (Y + 1) * SrcH / H);
    for (size_t Sy = Y0; Sy < Y1; ++Sy)
      for (size_t X = 0; X < W; ++X) {
        const size_t X0 = X * SrcW / W, X1 = std::max(X0 + 1, (X + 1) * SrcW / W);
        for (size_t Sx = X0; Sx < X1; ++Sx) {
          const float L = ToRgb(Px[Sy * SrcW + Sx]).Luminance();
          // Negative, infinite and NaN pixels add nothing but still count in the divisor. One bad
          // pixel would otherwise spoil every sum after it.
          if (std::isfinite(L) && L > 0.0f) CellSum[X] += double(L) / double((X1 - X0) * (Y1 - Y0));
        }
      }
    // Rows near the poles cover little solid angle, so they are weighted by the sine at the row's
    // centre: about 0.003 for the first of 512 rows, nearly 1 at the middle.
    const double SinTheta = std::sin(double(Pi) * (double(Y) + 0.5) / double(H));
    float* Cdf = &ColumnCdf[Y * (W + 1)];
    double Sum = 0.0;
    for (size_t X = 0; X < W; ++X) {
      Sum += CellSum[X] * SinTheta;
      Cdf[X + 1] = float(Sum);
    }
    // A black row keeps a column table of zeros. Its step in RowCdf is zero as well, so it has no
    // share of the samples.
    if (Sum > 0.0)
      for (size_t X = 1; X <= W; ++X) Cdf[X] = float(double(Cdf[X]) / Sum);
    Total += Sum;
    RowCdf[Y + 1] = float(Total);
  }
  // Written as a negated comparison so that a NaN total is rejected too.
  if (!(Total > 0.0) || !std::isfinite(Total)) return;
  for (size_t Y = 1; Y <= H; ++Y) RowCdf[Y] = float(double(RowCdf[Y]) / Total);
  bValid = true;
}

bool FEnvironmentDistribution::Sample(float U0, float U1, FVec2f& OutUV, float& OutCellProbability) const {
  if (!bValid) return false;
  const size_t W = size_t(Width), H = size_t(Height);
  // Each random number is used twice: it picks the interval, and its place inside the interval
  // becomes the place inside the cell. With RowCdf {0, 0.25, 1}, U0 = 0.4375 picks row 1, DV is
  // 0.1875 / 0.75 = 0.25 and V is 1.25 / 2 = 0.625.
  const size_t Y = FindInterval(RowCdf.data(), H, U0);
  const float RowLo = RowCdf[Y], RowHi = RowCdf[Y + 1];
  if (RowHi <= RowLo) return false;
  const float DV = std::clamp((U0 - RowLo) / (RowHi - RowLo), 0.0f, 1.0f);
  const float* Cdf = &ColumnCdf[Y * (W + 1)];
  const size_t X = FindInterval(Cdf, W, U1);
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

// Env is kept by reference, so the caller's environment must outlive the sampler. The distribution
// holds neither rotation nor intensity and can be shared while those change, but it must come from
// the same pixels.
FEnvironmentSampler::FEnvironmentSampler(const FRenderEnvironment& InEnv,
                                         std::shared_ptr<const FEnvironmentDistribution> InDistribution)
    : Env(InEnv), Distribution(std::move(InDistribution)) {
  const float A = Env.RotationDegrees * (Pi / 180.0f);
  CosRotation = std::cos(A);
  SinRotation = std::sin(A);
  bCanSample = Env.IsValid() && Env.Intensity > 0.0f && Distribution && Distribution->IsValid();
}

// Rotates about Z. It has to undo EnvironmentLocalDirection, which Pdf uses, or the two densities
// would describe different directions.
FVec3f FEnvironmentSampler::ToWorld(const FVec3f& L) const {
  return {CosRotation * L.X - SinRotation * L.Y, SinRotation * L.X + CosRotation * L.Y, L.Z};
}

FRgb FEnvironmentSampler::Radiance(const FVec3f& WorldDirection) const {
  return ToRgb(SampleEnvironment(Env, WorldDirection));
}

bool FEnvironmentSampler::Sample(float U0, float U1, FEnvironmentSample& Out) const {
  if (!bCanSample) return false;
  FVec2f UV;
  float CellProbability = 0.0f;
  if (!Distribution->Sample(U0, U1, UV, CellProbability)) return false;
  const float SinTheta = std::sin(Pi * UV.Y);
  // The density divides by this sine, which vanishes at the poles.
  if (SinTheta <= 1e-6f) return false;
  Out.Direction = ToWorld(EquirectToDirection(UV.X, UV.Y));
  const float Cells = float(Distribution->GetWidth()) * float(Distribution->GetHeight());
  // Density over the unit UV square is the cell's probability times the number of cells, and a
  // patch of UV covers 2 pi^2 sin(theta) times its area in solid angle. An evenly lit cell at the
  // equator, with probability 1 / Cells, gives about 0.051.
  Out.Pdf = CellProbability * Cells / (2.0f * Pi * Pi * SinTheta);
  Out.Radiance = Radiance(Out.Direction);
  return Out.Pdf > 0.0f && std::isfinite(Out.Pdf);
}

float FEnvironmentSampler::Pdf(const FVec3f& WorldDirection) const {
  if (!bCanSample) return 0.0f;
  const FVec2f UV = DirectionToEquirect(EnvironmentLocalDirection(Env, WorldDirection));
  const float SinTheta = std::sin(Pi * UV.Y);
  if (SinTheta <= 1e-6f) return 0.0f;
  const float Cells = float(Distribution->GetWidth()) * float(Distribution->GetHeight());
  return Distribution->CellProbability(UV) * Cells / (2.0f * Pi * Pi * SinTheta);
}

}  // namespace kelvo::renderer::pathtracer
