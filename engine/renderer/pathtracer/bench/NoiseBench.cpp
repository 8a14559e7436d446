// Noise of the path tracer at equal samples per pixel: RMSE, in 8-bit sRGB
// levels, of 4, 16 and 64 spp against the same renderer's own converged image
// of the million-triangle still. noise-vs-cycles.sh measures Cycles the same
// way on the same scene (cycles_noise_scene.py) in the same run.
// Usage: pathtracer_noise_bench [width] [height] [reference spp]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/pathtracer/bench/BenchScene.h"

using namespace kelvo::renderer;

namespace {

float ToSrgbLevel(float Linear) {
  const float C = std::clamp(Linear, 0.0f, 1.0f);
  const float S = C <= 0.0031308f ? C * 12.92f : 1.055f * std::pow(C, 1.0f / 2.4f) - 0.055f;
  return S * 255.0f;
}

double Rmse(const FRenderedImage& A, const FRenderedImage& B) {
  double Sum = 0.0;
  for (size_t I = 0; I < A.Pixels.size(); ++I) {
    const float Da = ToSrgbLevel(A.Pixels[I].R) - ToSrgbLevel(B.Pixels[I].R);
    const float Db = ToSrgbLevel(A.Pixels[I].G) - ToSrgbLevel(B.Pixels[I].G);
    const float Dc = ToSrgbLevel(A.Pixels[I].B) - ToSrgbLevel(B.Pixels[I].B);
    Sum += double(Da) * Da + double(Db) * Db + double(Dc) * Dc;
  }
  return std::sqrt(Sum / (3.0 * double(A.Pixels.size())));
}

double MeanLevel(const FRenderedImage& A) {
  double Sum = 0.0;
  for (const FLinearColor& P : A.Pixels) Sum += ToSrgbLevel(P.R) + ToSrgbLevel(P.G) + ToSrgbLevel(P.B);
  return Sum / (3.0 * double(std::max<size_t>(1, A.Pixels.size())));
}

}  // namespace

int main(int Argc, char** Argv) {
  const int32 Width = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 320;
  const int32 Height = Argc > 2 ? std::max(1, std::atoi(Argv[2])) : 180;
  const int32 ReferenceSpp = Argc > 3 ? std::max(64, std::atoi(Argv[3])) : 1024;
  const FRenderScene Scene = bench::MakeBenchScene();
  const FPathTracer Tracer;  // one tracer: the scene is built once
  auto Render = [&](int32 Spp, uint32 Seed, double& Seconds) {
    FRenderSettings S;
    S.Width = Width;
    S.Height = Height;
    S.SamplesPerPixel = Spp;
    S.MaxBounces = 8;
    S.Seed = Seed;
    FRenderedImage Image;
    FString Error;
    const auto Start = std::chrono::steady_clock::now();
    if (!Tracer.Render(Scene, S, Image, Error)) {
      std::fprintf(stderr, "render failed: %s\n", Error.c_str());
      std::exit(1);
    }
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return Image;
  };
  double Seconds = 0.0;
  const FRenderedImage Reference = Render(ReferenceSpp, 1234567u, Seconds);
  std::printf("%dx%d, reference %d spp in %.2f s (scene build included)\n", Width, Height, ReferenceSpp, Seconds);
  for (const int32 Spp : {4, 16, 64}) {
    const FRenderedImage Image = Render(Spp, 7u, Seconds);
    std::printf("%3d spp: RMSE %5.2f levels, %.3f s\n", Spp, Rmse(Image, Reference), Seconds);
  }
  std::printf("mean level %.2f\n", MeanLevel(Reference));
  return 0;
}
