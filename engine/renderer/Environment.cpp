/*
 * Maps between directions and equirectangular image coordinates and reads radiance from the image.
 * A world lookup removes the environment's rotation, converts the direction to (U, V), blends four
 * texels and then scales by intensity. The raw bilinear read applies neither rotation nor
 * intensity, so prefiltering code can share it.
 */
#include "engine/renderer/Environment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::renderer {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}

FVec3f EquirectToDirection(float U, float V) {
  const float Theta = kPi * V;
  const float Phi = 2.0f * kPi * (U - 0.5f);
  const float SinTheta = std::sin(Theta);
  return {SinTheta * std::cos(Phi), SinTheta * std::sin(Phi), std::cos(Theta)};
}

FVec2f DirectionToEquirect(const FVec3f& Direction) {
  const FVec3f D = Normalize(Direction);
  // Normalize leaves a zero vector at zero; without this exit acos(0) would put it on the horizon,
  // V = 0.5.
  if (D.X == 0.0f && D.Y == 0.0f && D.Z == 0.0f) return {0.5f, 0.0f};
  const float Theta = std::acos(std::clamp(D.Z, -1.0f, 1.0f));
  const float Phi = std::atan2(D.Y, D.X);
  float U = Phi / (2.0f * kPi) + 0.5f;
  // atan2 can return +pi for a direction along -X, which gives U = 1; wrapping it to 0 keeps U
  // below 1.
  if (U >= 1.0f) U -= 1.0f;
  if (U < 0.0f) U += 1.0f;
  return {U, Theta / kPi};
}

FVec3f EnvironmentLocalDirection(const FRenderEnvironment& Env, const FVec3f& W) {
  if (Env.RotationDegrees == 0.0f) return W;
  const float A = -Env.RotationDegrees * (kPi / 180.0f);
  const float C = std::cos(A), S = std::sin(A);
  return {C * W.X - S * W.Y, S * W.X + C * W.Y, W.Z};
}

FLinearColor SampleEquirectBilinear(const FRenderEnvironment& Env, float U, float V) {
  if (!Env.IsValid()) return {0, 0, 0, 1};
  const std::vector<FLinearColor>& Px = *Env.Pixels;
  const int32 W = Env.Width, H = Env.Height;
  // Texel centres sit at half-integers, so the shift makes a centre land on a whole index: with W
  // = 4, U = 0.125 gives X = 0, while U = 0 gives -0.5 and blends columns 3 and 0.
  const float X = U * float(W) - 0.5f;
  const float Y = std::clamp(V * float(H) - 0.5f, 0.0f, float(H - 1));
  const float FX = std::floor(X), FY = std::floor(Y);
  const float TX = X - FX, TY = Y - FY;
  // The % operator keeps the sign of a negative index, hence the second step: -1 with W = 4
  // becomes 3.
  auto WrapX = [W](int64_t I) { return int32(((I % W) + W) % W); };
  const int32 X0 = WrapX(int64_t(FX)), X1 = WrapX(int64_t(FX) + 1);
  const int32 Y0 = int32(FY), Y1 = std::min(Y0 + 1, H - 1);
  const FLinearColor& A = Px[size_t(Y0) * W + X0];
  const FLinearColor& B = Px[size_t(Y0) * W + X1];
  const FLinearColor& C = Px[size_t(Y1) * W + X0];
  const FLinearColor& D = Px[size_t(Y1) * W + X1];
  auto Mix = [&](float a, float b, float c, float d) {
    return (a * (1 - TX) + b * TX) * (1 - TY) + (c * (1 - TX) + d * TX) * TY;
  };
  return {Mix(A.R, B.R, C.R, D.R), Mix(A.G, B.G, C.G, D.G), Mix(A.B, B.B, C.B, D.B), 1.0f};
}

FLinearColor SampleEnvironment(const FRenderEnvironment& Env, const FVec3f& WorldDirection) {
  if (!Env.IsValid()) return {0, 0, 0, 1};
  const FVec2f UV = DirectionToEquirect(EnvironmentLocalDirection(Env, WorldDirection));
  const FLinearColor C = SampleEquirectBilinear(Env, UV.X, UV.Y);
  return {C.R * Env.Intensity, C.G * Env.Intensity, C.B * Env.Intensity, 1.0f};
}

}  // namespace kelvo::renderer
