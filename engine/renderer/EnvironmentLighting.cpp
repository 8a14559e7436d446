/*
 * Turns an equirect image into three things that can be read cheaply while shading:
 * spherical-harmonic coefficients for diffuse light, a chain of blurred images for specular light,
 * and a BRDF table that does not depend on the image. The constructor does the heavy work; Diffuse
 * and Specular then only read what it stored, with no intensity or rotation applied. Both sides
 * must agree on two conventions: the order of the nine basis functions, and roughness mapping
 * linearly onto the level number. An invalid environment leaves the coefficients at zero, and both
 * lookups then return black.
 */
#include "engine/renderer/EnvironmentLighting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <thread>

#include "engine/renderer/Environment.h"
#include "engine/renderer/ParallelFor.h"

namespace kelvo::renderer {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Box-filtered (when shrinking) or bilinear (when growing) copy of an equirect at a new size.
void Resample(const FRenderEnvironment& Env, int32 W, int32 H, std::vector<FLinearColor>& Out) {
  Out.assign(size_t(W) * H, FLinearColor(0, 0, 0, 1));
  const std::vector<FLinearColor>& Src = *Env.Pixels;
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) {
      // The source columns this output texel covers. Going from 1024 to 128 wide, X = 3 covers
      // columns 24 to 31. When growing, the span would be empty, so it is held to at least one
      // texel, which selects the bilinear path below.
      const int32 SX0 = int32(int64_t(X) * Env.Width / W),
                  SX1 = std::max(SX0 + 1, int32(int64_t(X + 1) * Env.Width / W));
      const int32 SY0 = int32(int64_t(Y) * Env.Height / H),
                  SY1 = std::max(SY0 + 1, int32(int64_t(Y + 1) * Env.Height / H));
      FLinearColor& O = Out[size_t(Y) * W + X];
      if (SX1 - SX0 <= 1 && SY1 - SY0 <= 1) {
        O = SampleEquirectBilinear(Env, (X + 0.5f) / W, (Y + 0.5f) / H);
        if (!std::isfinite(O.R + O.G + O.B)) O = {0, 0, 0, 1};
        continue;
      }
      double R = 0, G = 0, B = 0, Wsum = 0;
      for (int32 SY = SY0; SY < SY1; ++SY) {
        const double SinT = std::sin(kPi * (SY + 0.5) / Env.Height);  // solid angle weight of the row
        for (int32 SX = SX0; SX < SX1; ++SX) {
          const FLinearColor& C = Src[size_t(SY) * Env.Width + SX];
          // A non-finite texel adds no light but still counts in Wsum, so it acts as a black texel
          // and cannot spoil the whole average.
          if (std::isfinite(C.R + C.G + C.B)) {
            R += C.R * SinT;
            G += C.G * SinT;
            B += C.B * SinT;
          }
          Wsum += SinT;
        }
      }
      if (Wsum > 0) O = {float(R / Wsum), float(G / Wsum), float(B / Wsum), 1.0f};
    }
}

// The GGX normal distribution. It peaks at NoH = 1 with 1 / (pi * Alpha^2), and there Alpha = 0
// would give 0 / 0; the caller's smallest Alpha is 0.04, from roughness 0.2.
float GGX_D(float NoH, float Alpha) {
  const float A2 = Alpha * Alpha;
  const float D = NoH * NoH * (A2 - 1.0f) + 1.0f;
  return A2 / (kPi * D * D);
}

// Hammersley point i of n.
FVec2f Hammersley(uint32 I, uint32 N) {
  uint32 B = I;
  B = (B << 16u) | (B >> 16u);
  B = ((B & 0x55555555u) << 1u) | ((B & 0xAAAAAAAAu) >> 1u);
  B = ((B & 0x33333333u) << 2u) | ((B & 0xCCCCCCCCu) >> 2u);
  B = ((B & 0x0F0F0F0Fu) << 4u) | ((B & 0xF0F0F0F0u) >> 4u);
  B = ((B & 0x00FF00FFu) << 8u) | ((B & 0xFF00FF00u) >> 8u);
  return {float(I) / float(N), float(B) * 2.3283064365386963e-10f};
}

constexpr int32 kLutSize = 32;

// Integrates the specular BRDF over the hemisphere for a grid of roughness (rows) and NoV
// (columns), drawing half vectors from the GGX lobe. EnvironmentBRDF relies on this layout when it
// indexes the table.
std::array<FEnvBRDF, kLutSize * kLutSize> BuildBRDFTable() {
  std::array<FEnvBRDF, kLutSize * kLutSize> T{};
  constexpr uint32 NumSamples = 256;
  for (int32 RI = 0; RI < kLutSize; ++RI) {
    const float Roughness = std::max(float(RI) / (kLutSize - 1), 0.02f);
    const float Alpha = Roughness * Roughness;
    // Height-correlated Smith masking-shadowing, as the direct lights and the
    // path tracer use: the separable Smith-Schlick form took a tenth off a
    // rough metal's reflection.
    const float A2 = Alpha * Alpha;
    const auto Lambda = [A2](float Cos) {
      const float Cos2 = std::max(Cos * Cos, 1e-8f);
      return 0.5f * (std::sqrt(1.0f + A2 * (1.0f - Cos2) / Cos2) - 1.0f);
    };
    for (int32 VI = 0; VI < kLutSize; ++VI) {
      // Kept above zero because GVis divides by NoV.
      const float NoV = std::max(float(VI) / (kLutSize - 1), 1e-3f);
      const FVec3f V{std::sqrt(1.0f - NoV * NoV), 0.0f, NoV};
      double A = 0, B = 0;
      for (uint32 S = 0; S < NumSamples; ++S) {
        const FVec2f Xi = Hammersley(S, NumSamples);
        const float Phi = 2.0f * kPi * Xi.X;
        // Inverts the GGX distribution of half vectors: Xi.Y = 0 gives the normal itself, and
        // values near 1 give grazing angles. Xi.Y stays below 1, so NoH is never zero in the
        // division below.
        const float CosT = std::sqrt((1.0f - Xi.Y) / (1.0f + (Alpha * Alpha - 1.0f) * Xi.Y));
        const float SinT = std::sqrt(std::max(0.0f, 1.0f - CosT * CosT));
        const FVec3f Hv{SinT * std::cos(Phi), SinT * std::sin(Phi), CosT};
        const float VoH = Dot(V, Hv);
        const FVec3f L = Hv * (2.0f * VoH) - V;
        const float NoL = L.Z, NoH = Hv.Z;
        // Directions below the surface bring nothing, yet they still count in the division by
        // NumSamples, as the estimate requires.
        if (NoL <= 0.0f || VoH <= 0.0f) continue;
        const float G = 1.0f / (1.0f + Lambda(NoV) + Lambda(NoL));
        // What remains of BRDF * NoL / pdf without the Fresnel term: D cancels because the samples
        // were drawn in proportion to it.
        const float GVis = G * VoH / (NoH * NoV);
        // Schlick's Fresnel F0 + (1 - F0) * Fc equals F0 * (1 - Fc) + Fc. Summing the two parts
        // apart lets one table serve any F0.
        const float Fc = std::pow(1.0f - VoH, 5.0f);
        A += (1.0f - Fc) * GVis;
        B += Fc * GVis;
      }
      T[size_t(RI) * kLutSize + VI] = {float(A / NumSamples), float(B / NumSamples)};
    }
  }
  return T;
}

}  // namespace

FEnvBRDF EnvironmentBRDF(float NoV, float Roughness) {
  // Built by the first call; the language makes concurrent first callers wait until it is
  // complete.
  static const std::array<FEnvBRDF, kLutSize* kLutSize> Table = BuildBRDFTable();
  const float X = std::clamp(NoV, 0.0f, 1.0f) * (kLutSize - 1);
  const float Y = std::clamp(Roughness, 0.0f, 1.0f) * (kLutSize - 1);
  // Stops one short of the last cell so that X0 + 1 and Y0 + 1 stay inside the table. NoV = 1
  // gives X = 31, X0 = 30 and TX = 1, which reads the last column exactly.
  const int32 X0 = std::min(int32(X), kLutSize - 2), Y0 = std::min(int32(Y), kLutSize - 2);
  const float TX = X - X0, TY = Y - Y0;
  auto At = [&](int32 XI, int32 YI) { return Table[size_t(YI) * kLutSize + XI]; };
  const FEnvBRDF A = At(X0, Y0), B = At(X0 + 1, Y0), C = At(X0, Y0 + 1), D = At(X0 + 1, Y0 + 1);
  auto Mix = [&](float a, float b, float c, float d) {
    return (a + (b - a) * TX) * (1 - TY) + (c + (d - c) * TX) * TY;
  };
  return {Mix(A.Scale, B.Scale, C.Scale, D.Scale), Mix(A.Bias, B.Bias, C.Bias, D.Bias)};
}

FEnvironmentLighting::FEnvironmentLighting(const FRenderEnvironment& Env) {
  if (!Env.IsValid()) return;
  Source = Env;
  // Intensity and rotation are neutral here because the cache compares only pixels and size: a
  // change of either must not need a rebuild.
  Source.Intensity = 1.0f;
  Source.RotationDegrees = 0.0f;
  // Mirror reflections read the image itself: keep infinities and NaNs out of them.
  const std::vector<FLinearColor>& Px = *Env.Pixels;
  if (std::any_of(Px.begin(), Px.end(), [](const FLinearColor& C) { return !std::isfinite(C.R + C.G + C.B); })) {
    // Works on a copy, since the pixel buffer is shared with the scene.
    auto Clean = std::make_shared<std::vector<FLinearColor>>(Px);
    for (FLinearColor& C : *Clean)
      if (!std::isfinite(C.R + C.G + C.B)) C = {0, 0, 0, 1};
    Source.Pixels = std::move(Clean);
  }

  // Everything below reads one 128 x 64 copy (or smaller copies of it), so
  // the cost does not grow with the environment's resolution.
  auto Base = std::make_shared<std::vector<FLinearColor>>();
  Resample(Env, 128, 64, *Base);
  FRenderEnvironment BaseEnv;
  BaseEnv.Width = 128;
  BaseEnv.Height = 64;
  BaseEnv.Pixels = Base;

  // Spherical harmonics of the radiance, from a small copy.
  {
    constexpr int32 W = 64, H = 32;
    std::vector<FLinearColor> Small;
    Resample(BaseEnv, W, H, Small);
    double Acc[9][3] = {};
    for (int32 Y = 0; Y < H; ++Y) {
      const float V = (Y + 0.5f) / H;
      // The solid angle of a texel in this row, smaller towards the poles; over the whole image
      // these add up to about 4 * pi.
      const float DOmega = (2.0f * kPi / W) * (kPi / H) * std::sin(kPi * V);
      for (int32 X = 0; X < W; ++X) {
        const FVec3f D = EquirectToDirection((X + 0.5f) / W, V);
        const float Basis[9] = {0.282095f,
                                0.488603f * D.Y,
                                0.488603f * D.Z,
                                0.488603f * D.X,
                                1.092548f * D.X * D.Y,
                                1.092548f * D.Y * D.Z,
                                0.315392f * (3.0f * D.Z * D.Z - 1.0f),
                                1.092548f * D.X * D.Z,
                                0.546274f * (D.X * D.X - D.Y * D.Y)};
        const FLinearColor& C = Small[size_t(Y) * W + X];
        for (int32 I = 0; I < 9; ++I) {
          Acc[I][0] += C.R * Basis[I] * DOmega;
          Acc[I][1] += C.G * Basis[I] * DOmega;
          Acc[I][2] += C.B * Basis[I] * DOmega;
        }
      }
    }
    for (int32 I = 0; I < 9; ++I)
      for (int32 Ch = 0; Ch < 3; ++Ch) SH[I][Ch] = float(Acc[I][Ch]);
  }

  // Specular levels: the GGX lobe about each output texel's direction
  // (normal = view = reflection), importance-sampled from a pyramid of the
  // environment, each sample read at the level whose texels match the solid
  // angle it stands for. Glossy levels keep small bright sources (a
  // studio's softboxes) as highlights instead of smearing them into the
  // background; the sharpest level is fine enough for a narrow lobe.
  std::vector<FRenderEnvironment> Pyramid;
  {
    // The pyramid halves from here down to a width of 8 or less: a 4096-wide source starts at 512
    // and gets seven levels. Tiny sources are enlarged to 16.
    const int32 W0 = std::clamp(Source.Width, 16, 512);
    auto First = std::make_shared<std::vector<FLinearColor>>();
    Resample(Source, W0, std::max(W0 / 2, 1), *First);
    FRenderEnvironment L0;
    L0.Width = W0;
    L0.Height = std::max(W0 / 2, 1);
    L0.Pixels = First;
    Pyramid.push_back(L0);
    while (Pyramid.back().Width > 8) {
      const FRenderEnvironment& Prev = Pyramid.back();
      auto Next = std::make_shared<std::vector<FLinearColor>>();
      Resample(Prev, Prev.Width / 2, std::max(Prev.Height / 2, 1), *Next);
      FRenderEnvironment L;
      L.Width = Prev.Width / 2;
      L.Height = std::max(Prev.Height / 2, 1);
      L.Pixels = Next;
      // Prev refers into Pyramid and this call may move its elements, so Prev must not be read
      // afterwards.
      Pyramid.push_back(L);
    }
  }
  // The mean solid angle of a texel in the finest level, the unit against which samples are
  // measured below.
  const float TexelOmega = 4.0f * kPi / (float(Pyramid[0].Width) * float(Pyramid[0].Height));
  auto ReadPyramid = [&Pyramid](FVec2f UV, float Lod) {
    Lod = std::clamp(Lod, 0.0f, float(Pyramid.size() - 1));
    const int32 A = std::min(int32(Lod), int32(Pyramid.size()) - 1), B = std::min(A + 1, int32(Pyramid.size()) - 1);
    const float T = Lod - float(A);
    const FLinearColor CA = SampleEquirectBilinear(Pyramid[size_t(A)], UV.X, UV.Y);
    if (T <= 0.0f || A == B) return CA;
    const FLinearColor CB = SampleEquirectBilinear(Pyramid[size_t(B)], UV.X, UV.Y);
    return FLinearColor(CA.R + (CB.R - CA.R) * T, CA.G + (CB.G - CA.G) * T, CA.B + (CB.B - CA.B) * T, 1.0f);
  };
  struct FLevelSize {
    int32 OutW, OutH;
  };
  // Rougher levels vary more slowly across directions, so they need fewer texels.
  constexpr FLevelSize Sizes[NumSpecularLevels - 1] = {{256, 128}, {128, 64}, {64, 32}, {32, 16}, {32, 16}};
  constexpr uint32 kLobeSamples = 64;
  for (int32 LI = 0; LI < NumSpecularLevels - 1; ++LI) {
    const FLevelSize& S = Sizes[LI];
    const float Roughness = float(LI + 1) / float(NumSpecularLevels - 1);
    const float Alpha = Roughness * Roughness;
    // The lobe's half vectors about +Z, the same for every texel.
    struct FLobeSample {
      FVec3f H;
      float Lod;
    };
    std::vector<FLobeSample> Lobe;
    Lobe.reserve(kLobeSamples);
    for (uint32 I = 0; I < kLobeSamples; ++I) {
      const FVec2f U = Hammersley(I, kLobeSamples);
      const float A2 = Alpha * Alpha;
      const float CosT = std::sqrt((1.0f - U.X) / std::max(1.0f + (A2 - 1.0f) * U.X, 1e-8f));
      const float SinT = std::sqrt(std::max(0.0f, 1.0f - CosT * CosT));
      const float Phi = 2.0f * kPi * U.Y;
      // With N = V the pdf of the reflected direction is D / 4.
      const float Pdf = GGX_D(CosT, Alpha) / 4.0f;
      // The solid angle one sample stands for: where the lobe is thin, samples lie further apart
      // and each must cover more of the image.
      const float SampleOmega = 1.0f / (float(kLobeSamples) * std::max(Pdf, 1e-8f));
      // Each pyramid level quadruples a texel's solid angle, hence half the log2, plus one level
      // of extra blur. At roughness 1 with a 512 x 256 base the ratio is 2048, giving 5.5 + 1 =
      // 6.5, which ReadPyramid clamps to its last level, 6.
      Lobe.push_back({{SinT * std::cos(Phi), SinT * std::sin(Phi), CosT},
                      std::max(0.0f, 0.5f * std::log2(SampleOmega / TexelOmega) + 1.0f)});
    }
    FImage& Img = Levels.emplace_back();
    Img.Width = S.OutW;
    Img.Height = S.OutH;
    Img.Pixels.resize(size_t(S.OutW) * S.OutH);
    // Rows apart on the pool: the first frame waits for this.
    ParallelFor(int32(std::max(1u, std::thread::hardware_concurrency())), size_t(S.OutH), [&](size_t Row) {
      const int32 Y = int32(Row);
      for (int32 X = 0; X < S.OutW; ++X) {
        const FVec3f N = EquirectToDirection((X + 0.5f) / S.OutW, (Y + 0.5f) / S.OutH);
        // Any axis not nearly parallel to N will do; with a parallel one the cross product would
        // vanish and leave no tangent.
        const FVec3f Helper = std::fabs(N.Z) < 0.9f ? FVec3f{0, 0, 1} : FVec3f{1, 0, 0};
        const FVec3f T = Normalize(Cross(Helper, N)), B = Cross(N, T);
        double Acc[3] = {0, 0, 0}, Wsum = 0;
        for (const FLobeSample& L : Lobe) {
          const FVec3f H = T * L.H.X + B * L.H.Y + N * L.H.Z;
          // Mirrors the view direction, here N, about H. N dot H is simply L.H.Z because T, B and
          // N are orthonormal.
          const FVec3f Dir = H * (2.0f * L.H.Z) - N;
          const float NoL = Dot(N, Dir);
          if (NoL <= 0.0f) continue;
          const FLinearColor C = ReadPyramid(DirectionToEquirect(Dir), L.Lod);
          Acc[0] += C.R * NoL;
          Acc[1] += C.G * NoL;
          Acc[2] += C.B * NoL;
          // Dividing by the summed weights keeps a uniform environment at its own radiance despite
          // the skipped samples.
          Wsum += NoL;
        }
        FLinearColor& O = Img.Pixels[size_t(Y) * S.OutW + X];
        O = Wsum > 0 ? FLinearColor(float(Acc[0] / Wsum), float(Acc[1] / Wsum), float(Acc[2] / Wsum), 1.0f)
                     : FLinearColor(0, 0, 0, 1);
      }
    });
  }
}

FLinearColor FEnvironmentLighting::Diffuse(const FVec3f& N) const {
  // Ramamoorthi-Hanrahan: irradiance from the SH radiance with the cosine lobe's band weights.
  constexpr float A0 = kPi, A1 = 2.0f * kPi / 3.0f, A2 = kPi / 4.0f;
  // Must list the functions in the order the constructor used for SH.
  const float Basis[9] = {0.282095f * A0,
                          0.488603f * N.Y * A1,
                          0.488603f * N.Z * A1,
                          0.488603f * N.X * A1,
                          1.092548f * N.X * N.Y * A2,
                          1.092548f * N.Y * N.Z * A2,
                          0.315392f * (3.0f * N.Z * N.Z - 1.0f) * A2,
                          1.092548f * N.X * N.Z * A2,
                          0.546274f * (N.X * N.X - N.Y * N.Y) * A2};
  float E[3] = {0, 0, 0};
  for (int32 I = 0; I < 9; ++I)
    for (int32 Ch = 0; Ch < 3; ++Ch) E[Ch] += SH[I][Ch] * Basis[I];
  // Nine coefficients can dip below zero opposite a strong light, so negative results are cut off.
  return {std::max(0.0f, E[0] / kPi), std::max(0.0f, E[1] / kPi), std::max(0.0f, E[2] / kPi), 1.0f};
}

FLinearColor FEnvironmentLighting::Specular(const FVec3f& R, float Roughness) const {
  if (!Source.IsValid()) return {0, 0, 0, 1};
  const float L = std::clamp(Roughness, 0.0f, 1.0f) * float(NumSpecularLevels - 1);
  // Roughness 0.5 gives L = 2.5, an even blend of levels 2 and 3. At roughness 1, L0 is 4 and T is
  // 1, so L0 + 1 never passes the last level.
  const int32 L0 = std::min(int32(L), NumSpecularLevels - 2);
  const float T = L - float(L0);
  const FVec2f UV = DirectionToEquirect(R);
  auto At = [&](int32 Level) -> FLinearColor {
    if (Level == 0) return SampleEquirectBilinear(Source, UV.X, UV.Y);
    const FImage& Img = Levels[size_t(Level - 1)];
    FRenderEnvironment View;
    View.Width = Img.Width;
    View.Height = Img.Height;
    // A shared_ptr that owns nothing and merely points at the level's pixels, which avoids copying
    // them. View must not outlive this object.
    View.Pixels = std::shared_ptr<const std::vector<FLinearColor>>(std::shared_ptr<void>(), &Img.Pixels);
    return SampleEquirectBilinear(View, UV.X, UV.Y);
  };
  const FLinearColor A = At(L0);
  if (T <= 0.0f) return A;
  const FLinearColor B = At(L0 + 1);
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, 1.0f};
}

}  // namespace kelvo::renderer
