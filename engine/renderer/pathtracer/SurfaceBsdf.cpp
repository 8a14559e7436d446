/*
 * Scatters light at one surface point, in a local frame where Z is the cosine to the shading
 * normal. The constructor fixes the GGX width; Sample then picks a lobe and a direction and hands
 * that direction to Eval, which returns the combined value and density of both lobes. The two
 * agree only while both take the lobe odds from SpecularProbability. Glass bypasses this through
 * SampleDielectric. The albedo table reuses the same normal sampler and masking term, so it
 * measures the lobe that is traced.
 */
#include "engine/renderer/pathtracer/SurfaceBsdf.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvo::renderer::pathtracer {
namespace {

// Below this the GGX lobe is so narrow that its pdf overflows floats.
constexpr float MinRoughness = 0.03f;

// Schlick's approximation; the grazing brightening fades out for an F0
// below 2%, so a specular of zero really has no specular lobe.
FRgb FresnelSchlick(const FRgb& F0, float CosTheta) {
  const float M = std::clamp(1.0f - CosTheta, 0.0f, 1.0f);
  const float M5 = (M * M) * (M * M) * M;
  // An F0 of 0.01 in green lowers the grazing target to 0.5; 0.04 already saturates it at 1.
  const float Grazing = std::min(1.0f, 50.0f * F0.G);
  return F0 + (FRgb{Grazing, Grazing, Grazing} + F0 * -1.0f) * M5;
}

// Normal distribution for a unit H in the local frame. At H.Z = 1 the denominator shrinks to A2,
// so the peak is 1 / (Pi * A2).
float GgxD(const FVec3f& H, float Alpha) {
  const float A2 = Alpha * Alpha;
  const float C2 = H.Z * H.Z;
  const float Den = C2 * (A2 - 1.0f) + 1.0f;
  return A2 / (Pi * Den * Den);
}

// Masking term from which callers build G1 = 1 / (1 + Lambda) and G2. A vertical W has no masking,
// and returning there also keeps rounding from making 1 - C2 negative.
float SmithLambda(const FVec3f& W, float Alpha) {
  const float C2 = W.Z * W.Z;
  if (C2 >= 1.0f) return 0.0f;
  const float Tan2 = (1.0f - C2) / std::max(C2, 1e-12f);
  return 0.5f * (-1.0f + std::sqrt(1.0f + Alpha * Alpha * Tan2));
}

// Visible-normal sampling of an isotropic GGX lobe (Heitz 2018).
FVec3f SampleGgxVisibleNormal(const FVec3f& Wo, float Alpha, float U0, float U1) {
  const FVec3f Vh = Normalize(FVec3f{Alpha * Wo.X, Alpha * Wo.Y, Wo.Z});
  const float LenSq = Vh.X * Vh.X + Vh.Y * Vh.Y;
  const FVec3f T1 = LenSq > 0.0f ? FVec3f{-Vh.Y, Vh.X, 0.0f} * (1.0f / std::sqrt(LenSq)) : FVec3f{1.0f, 0.0f, 0.0f};
  const FVec3f T2 = Cross(Vh, T1);
  const float R = std::sqrt(U0);
  const float Phi = 2.0f * Pi * U1;
  const float P1 = R * std::cos(Phi);
  float P2 = R * std::sin(Phi);
  // S squeezes the disk towards the half visible from Vh: straight above, S = 1 leaves P2 alone;
  // at the horizon, S = 0.5 maps it to the upper half only.
  const float S = 0.5f * (1.0f + Vh.Z);
  P2 = (1.0f - S) * std::sqrt(std::max(0.0f, 1.0f - P1 * P1)) + S * P2;
  const FVec3f Nh = T1 * P1 + T2 * P2 + Vh * std::sqrt(std::max(0.0f, 1.0f - P1 * P1 - P2 * P2));
  return Normalize(FVec3f{Alpha * Nh.X, Alpha * Nh.Y, std::max(1e-6f, Nh.Z)});
}

// Lifts a uniform disk sample onto the hemisphere, which gives the density Z / Pi that Eval uses
// for the diffuse lobe.
FVec3f SampleCosineHemisphere(float U0, float U1) {
  const float R = std::sqrt(U0);
  const float Phi = 2.0f * Pi * U1;
  return {R * std::cos(Phi), R * std::sin(Phi), std::sqrt(std::max(0.0f, 1.0f - U0))};
}

constexpr int32_t AlbedoTableSize = 32;
using FAlbedoTable = std::array<float, AlbedoTableSize * AlbedoTableSize>;

// Under visible-normal sampling the weight of a white GGX lobe is G2 / G1(wo).
FAlbedoTable BuildAlbedoTable() {
  FAlbedoTable Table{};
  constexpr int32_t Strata = 24;
  for (int32_t R = 0; R < AlbedoTableSize; ++R) {
    const float Rough = std::max(MinRoughness, float(R) / float(AlbedoTableSize - 1));
    const float Alpha = Rough * Rough;
    for (int32_t C = 0; C < AlbedoTableSize; ++C) {
      const float CosWo = std::max(1e-3f, float(C) / float(AlbedoTableSize - 1));
      const FVec3f Wo{std::sqrt(1.0f - CosWo * CosWo), 0.0f, CosWo};
      const float LambdaO = SmithLambda(Wo, Alpha);
      double Sum = 0.0;
      for (int32_t I = 0; I < Strata; ++I)
        for (int32_t J = 0; J < Strata; ++J) {
          const FVec3f H = SampleGgxVisibleNormal(Wo, Alpha, (float(I) + 0.5f) / Strata, (float(J) + 0.5f) / Strata);
          const FVec3f Wi = Reflect(Wo, H);
          // Directions below the horizon add nothing but still count in the divisor, so their
          // energy shows up as loss.
          if (Wi.Z <= 0.0f) continue;
          Sum += (1.0f + LambdaO) / (1.0f + LambdaO + SmithLambda(Wi, Alpha));
        }
      Table[size_t(R) * AlbedoTableSize + size_t(C)] = float(Sum / (Strata * Strata));
    }
  }
  return Table;
}

}  // namespace

float GgxDirectionalAlbedo(float CosWo, float Roughness) {
  static const FAlbedoTable Table = BuildAlbedoTable();
  const float X = std::clamp(CosWo, 0.0f, 1.0f) * float(AlbedoTableSize - 1);
  const float Y = std::clamp(Roughness, 0.0f, 1.0f) * float(AlbedoTableSize - 1);
  // Capping at 30 leaves a neighbour to blend with: a cosine of 1 gives X = 31, X0 = 30 and TX =
  // 1, which reads column 31 exactly.
  const int32_t X0 = std::min(int32_t(X), AlbedoTableSize - 2), Y0 = std::min(int32_t(Y), AlbedoTableSize - 2);
  const float TX = X - float(X0), TY = Y - float(Y0);
  auto At = [&](int32_t Xi, int32_t Yi) { return Table[size_t(Yi) * AlbedoTableSize + size_t(Xi)]; };
  const float Top = At(X0, Y0) + (At(X0 + 1, Y0) - At(X0, Y0)) * TX;
  const float Bottom = At(X0, Y0 + 1) + (At(X0 + 1, Y0 + 1) - At(X0, Y0 + 1)) * TX;
  return Top + (Bottom - Top) * TY;
}

float FresnelDielectric(float CosI, float Eta) {
  CosI = std::clamp(CosI, 0.0f, 1.0f);
  const float SinT2 = (1.0f - CosI * CosI) / (Eta * Eta);
  // Total internal reflection: leaving glass of 1.5, Eta is 0.667 and this happens beyond about 42
  // degrees. Returning here keeps the root below real.
  if (SinT2 >= 1.0f) return 1.0f;
  const float CosT = std::sqrt(1.0f - SinT2);
  const float Rs = (CosI - Eta * CosT) / (CosI + Eta * CosT);
  const float Rp = (Eta * CosI - CosT) / (Eta * CosI + CosT);
  return 0.5f * (Rs * Rs + Rp * Rp);
}

FSurfaceBsdf::FSurfaceBsdf(const FSurfaceParams& InParams, const FFrame& InFrame, const FVec3f& InNg)
    : Params(InParams), Frame(InFrame), Ng(InNg) {
  const float R = std::clamp(Params.Roughness, MinRoughness, 1.0f);
  Alpha = R * R;
}

float FSurfaceBsdf::SpecularProbability(float CosWo) const {
  const float Spec =
      (FresnelSchlick(Params.SpecularF0, CosWo) * Params.SpecularBoost).Luminance() * Params.SpecularWeight;
  const float Diff = Params.DiffuseColor.Luminance();
  if (Spec + Diff <= 0.0f) return 0.0f;
  // Keep both lobes reachable so that MIS weights stay meaningful.
  const float P = Spec / (Spec + Diff);
  // With Spec 0.04 and Diff 0.5 the ratio of 0.074 is raised to 0.1; a black lobe gets no samples
  // at all.
  return Diff <= 0.0f ? 1.0f : (Spec <= 0.0f ? 0.0f : std::clamp(P, 0.1f, 0.9f));
}

FRgb FSurfaceBsdf::Eval(const FVec3f& WoWorld, const FVec3f& WiWorld, float& OutPdf) const {
  OutPdf = 0.0f;
  if (Params.bDielectric) return {};
  // Light leaking through the surface when shading normals bend away.
  if (Dot(WiWorld, Ng) <= 0.0f || Dot(WoWorld, Ng) <= 0.0f) return {};
  const FVec3f Wo = Frame.ToLocal(WoWorld);
  const FVec3f Wi = Frame.ToLocal(WiWorld);
  if (Wo.Z <= 0.0f || Wi.Z <= 0.0f) return {};

  const float PSpec = SpecularProbability(Wo.Z);
  FRgb F = Params.DiffuseColor * (InvPi * Wi.Z);
  float Pdf = (1.0f - PSpec) * Wi.Z * InvPi;

  if (PSpec > 0.0f) {
    const FVec3f H = Normalize(Wo + Wi);
    const float D = GgxD(H, Alpha);
    const float LambdaO = SmithLambda(Wo, Alpha);
    const float LambdaI = SmithLambda(Wi, Alpha);
    const float G2 = 1.0f / (1.0f + LambdaO + LambdaI);
    const FRgb Fr = FresnelSchlick(Params.SpecularF0, Dot(Wo, H));
    // The usual divisor 4 * Wo.Z * Wi.Z loses its Wi.Z to the cosine that F already includes.
    F += Fr * Params.SpecularBoost * (Params.SpecularWeight * D * G2 / (4.0f * Wo.Z));
    const float G1 = 1.0f / (1.0f + LambdaO);
    // The visible-normal density G1 * D * dot(Wo, H) / Wo.Z is divided by the reflection Jacobian
    // 4 * dot(Wo, H), so the dot cancels.
    Pdf += PSpec * G1 * D / (4.0f * Wo.Z);
  }
  OutPdf = Pdf;
  return F;
}

bool FSurfaceBsdf::SampleDielectric(const FVec3f& WoWorld, float U0, FBsdfSample& Out) const {
  const FVec3f N = Frame.N;
  float CosO = Dot(WoWorld, N);
  const bool bEntering = CosO >= 0.0f;
  const float Eta = bEntering ? Params.Ior : 1.0f / Params.Ior;
  const FVec3f Nf = CosO >= 0.0f ? N : -N;
  CosO = std::fabs(CosO);
  const float Fr = FresnelDielectric(CosO, Eta);
  Out.bDelta = true;
  Out.Pdf = 0.0f;
  // Reflection is chosen with probability Fr, which cancels the Fr in its weight and leaves 1; in
  // the same way refraction keeps only the tint.
  if (U0 < Fr) {
    Out.Wi = Reflect(WoWorld, Nf);
    Out.Weight = {1.0f, 1.0f, 1.0f};
    Out.bTransmission = false;
    return true;
  }
  // Under total reflection Fr is 1, so a U0 below 1 never gets here.
  const float SinT2 = (1.0f - CosO * CosO) / (Eta * Eta);
  const float CosT = std::sqrt(std::max(0.0f, 1.0f - SinT2));
  Out.Wi = Normalize(WoWorld * (-1.0f / Eta) + Nf * (CosO / Eta - CosT));
  Out.Weight = Params.TransmissionTint;
  Out.bTransmission = true;
  return true;
}

bool FSurfaceBsdf::Sample(const FVec3f& WoWorld, float U0, float U1, float U2, FBsdfSample& Out) const {
  if (Params.bDielectric) return SampleDielectric(WoWorld, U0, Out);
  const FVec3f Wo = Frame.ToLocal(WoWorld);
  if (Wo.Z <= 0.0f || Dot(WoWorld, Ng) <= 0.0f) return false;
  const float PSpec = SpecularProbability(Wo.Z);
  if (PSpec <= 0.0f && Params.DiffuseColor.IsBlack()) return false;

  FVec3f Wi;
  if (U0 < PSpec) {
    const FVec3f H = SampleGgxVisibleNormal(Wo, Alpha, U1, U2);
    Wi = Reflect(Wo, H);
  } else {
    Wi = SampleCosineHemisphere(U1, U2);
  }
  if (Wi.Z <= 0.0f) return false;
  Out.Wi = Frame.ToWorld(Wi);
  Out.bDelta = false;
  Out.bTransmission = false;
  // Eval weighs both lobes, whichever one produced Wi, and its geometric-normal test can still
  // reject the direction through a zero pdf.
  const FRgb F = Eval(WoWorld, Out.Wi, Out.Pdf);
  if (Out.Pdf <= 0.0f) return false;
  Out.Weight = F * (1.0f / Out.Pdf);
  return Out.Weight.IsFinite();
}

}  // namespace kelvo::renderer::pathtracer
