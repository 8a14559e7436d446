// Grain of a rendered PNG: over the smooth pixels, the mean absolute
// difference of each pixel from the median of its 3x3 neighbourhood, in
// 8-bit levels, for the worst colour channel. A pixel is smooth when a 5x5
// box blur of the image changes by less than 1.5 levels to each of its
// neighbours (so edges and texture are left out, grain is not); transparent
// pixels are left out too. Prints the grain and the share of smooth pixels.
// Usage: pathtracer_grain FILE.png

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/image/ImageDecoder.h"

int main(int Argc, char** Argv) {
  if (Argc < 2) {
    std::fprintf(stderr, "usage: pathtracer_grain FILE.png\n");
    return 2;
  }
  std::ifstream File(Argv[1], std::ios::binary);
  const std::vector<uint8> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  FString Error;
  const auto Image = FImageDecoder::Decode(Bytes, &Error);
  if (!Image) {
    std::fprintf(stderr, "%s: %s\n", Argv[1], Error.c_str());
    return 1;
  }
  const int32 W = Image->Width, H = Image->Height;
  const auto At = [&](int32 X, int32 Y, int32 C) {
    return float(Image->BGRA[(size_t(Y) * size_t(W) + size_t(X)) * 4 + size_t(C)]);
  };
  // The 5x5 box blur of each channel.
  std::vector<float> Blur(size_t(W) * size_t(H) * 3, 0.0f);
  for (int32 Y = 2; Y < H - 2; ++Y)
    for (int32 X = 2; X < W - 2; ++X)
      for (int32 C = 0; C < 3; ++C) {
        float Sum = 0.0f;
        for (int32 Dy = -2; Dy <= 2; ++Dy)
          for (int32 Dx = -2; Dx <= 2; ++Dx) Sum += At(X + Dx, Y + Dy, C);
        Blur[(size_t(Y) * size_t(W) + size_t(X)) * 3 + size_t(C)] = Sum / 25.0f;
      }
  std::array<double, 3> Sum{};
  size_t Smooth = 0, Considered = 0;
  for (int32 Y = 3; Y < H - 3; ++Y)
    for (int32 X = 3; X < W - 3; ++X) {
      bool bOpaque = true;
      for (int32 Dy = -1; Dy <= 1; ++Dy)
        for (int32 Dx = -1; Dx <= 1; ++Dx) bOpaque = bOpaque && At(X + Dx, Y + Dy, 3) == 255.0f;
      if (!bOpaque) continue;
      ++Considered;
      bool bSmooth = true;
      for (int32 C = 0; C < 3 && bSmooth; ++C) {
        const float Centre = Blur[(size_t(Y) * size_t(W) + size_t(X)) * 3 + size_t(C)];
        for (int32 Dy = -1; Dy <= 1; ++Dy)
          for (int32 Dx = -1; Dx <= 1; ++Dx)
            if (std::fabs(Blur[(size_t(Y + Dy) * size_t(W) + size_t(X + Dx)) * 3 + size_t(C)] - Centre) >= 1.5f)
              bSmooth = false;
      }
      if (!bSmooth) continue;
      ++Smooth;
      for (int32 C = 0; C < 3; ++C) {
        std::array<float, 9> N{};
        int32 K = 0;
        for (int32 Dy = -1; Dy <= 1; ++Dy)
          for (int32 Dx = -1; Dx <= 1; ++Dx) N[size_t(K++)] = At(X + Dx, Y + Dy, C);
        std::nth_element(N.begin(), N.begin() + 4, N.end());
        Sum[size_t(C)] += std::fabs(At(X, Y, C) - N[4]);
      }
    }
  double Worst = 0.0;
  for (const double S : Sum) Worst = std::max(Worst, Smooth ? S / double(Smooth) : 0.0);
  std::printf("grain %.3f levels over %.1f%% smooth pixels\n", Worst,
              Considered ? 100.0 * double(Smooth) / double(Considered) : 0.0);
  return 0;
}
