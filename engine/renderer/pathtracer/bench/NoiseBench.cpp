// Noise and time of the path tracer on the million-triangle still: RMSE, in
// 8-bit sRGB levels, against the same renderer's own converged image, and the
// time of each whole render (a fresh tracer each time, so that building the
// scene is included, as it is for Cycles). noise-vs-cycles.sh measures Cycles
// the same way on the same scene (cycles_noise_scene.py) in the same run.
// Lines: "fixed N spp" renders every pixel N times, "adaptive N spp" stops
// converged pixels early (a sweep of thresholds, then the default one),
// "denoised 16 spp" is the default adaptive 16-spp render through the denoiser.
// The reference is kept in the folder (when given) and read back by later
// runs of the same size, beside PNGs of every render.
// Usage: pathtracer_noise_bench [width] [height] [reference spp] [folder]
//          [adaptive threshold]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/image/ImageEncoder.h"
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

void WritePng(const FRenderedImage& Image, const std::string& Path) {
  std::vector<uint8> Bytes;
  Bytes.reserve(Image.Pixels.size() * 3);
  for (const FLinearColor& P : Image.Pixels)
    for (const float C : {P.R, P.G, P.B}) Bytes.push_back(uint8(std::lround(ToSrgbLevel(C))));
  const auto Png = FImageEncoder::EncodePNG({Image.Width, Image.Height, EPngPixelLayout::RGB8, Bytes});
  if (!Png) return;
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Png->data()), std::streamsize(Png->size()));
}

bool ReadReference(const std::string& Path, FRenderedImage& Image) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  In.read(reinterpret_cast<char*>(Image.Pixels.data()), std::streamsize(Image.Pixels.size() * sizeof(FLinearColor)));
  return bool(In);
}

void KeepReference(const std::string& Path, const FRenderedImage& Image) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Image.Pixels.data()),
             std::streamsize(Image.Pixels.size() * sizeof(FLinearColor)));
}

}  // namespace

int main(int Argc, char** Argv) {
  const int32 Width = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 320;
  const int32 Height = Argc > 2 ? std::max(1, std::atoi(Argv[2])) : 180;
  const int32 ReferenceSpp = Argc > 3 ? std::max(64, std::atoi(Argv[3])) : 1024;
  const std::string Folder = Argc > 4 ? Argv[4] : "";
  const FRenderScene Scene = bench::MakeBenchScene();
  double Cpu = 0.0;
  auto Render = [&](int32 Spp, uint32 Seed, float Threshold, bool bDenoise, double& Seconds) {
    FRenderSettings S;
    S.Width = Width;
    S.Height = Height;
    S.SamplesPerPixel = Spp;
    S.MaxBounces = 8;
    S.Seed = Seed;
    S.AdaptiveThreshold = Threshold;
    S.bDenoise = bDenoise;
    FRenderedImage Image;
    FString Error;
    const auto Start = std::chrono::steady_clock::now();
    const std::clock_t CpuStart = std::clock();
    const FPathTracer Tracer;  // a fresh tracer builds its scene again
    if (!Tracer.Render(Scene, S, Image, Error)) {
      std::fprintf(stderr, "render failed: %s\n", Error.c_str());
      std::exit(1);
    }
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Cpu = double(std::clock() - CpuStart) / CLOCKS_PER_SEC;
    return Image;
  };
  const float Adaptive = Argc > 5 ? float(std::atof(Argv[5])) : FRenderSettings().AdaptiveThreshold;
  double Seconds = 0.0;
  const std::string Kept = Folder.empty() ? ""
                                          : Folder + "/kelvo-reference-" + std::to_string(Width) + "x" +
                                                std::to_string(Height) + "-" + std::to_string(ReferenceSpp) + ".f32";
  FRenderedImage Reference;
  Reference.Width = Width;
  Reference.Height = Height;
  Reference.Pixels.resize(size_t(Width) * size_t(Height));
  if (!Kept.empty() && ReadReference(Kept, Reference)) {
    std::printf("%dx%d, reference %d spp read back\n", Width, Height, ReferenceSpp);
  } else {
    Reference = Render(ReferenceSpp, 1234567u, 0.0f, false, Seconds);
    std::printf("%dx%d, reference %d spp in %.2f s (scene build included)\n", Width, Height, ReferenceSpp, Seconds);
    if (!Kept.empty()) KeepReference(Kept, Reference);
    if (!Folder.empty()) WritePng(Reference, Folder + "/kelvo-reference.png");
  }
  std::fflush(stdout);
  const auto Measure = [&](const char* Kind, int32 Spp, float Threshold, bool bDenoise) {
    const FRenderedImage Image = Render(Spp, 7u, Threshold, bDenoise, Seconds);
    char Name[64];
    std::snprintf(Name, sizeof(Name), "%s-%d-%.3f", Kind, Spp, double(Threshold));
    std::printf("%s %3d spp, threshold %.3f: RMSE %5.2f levels, %.3f s, %.2f s CPU\n", Kind, Spp, double(Threshold),
                Rmse(Image, Reference), Seconds, Cpu);
    std::fflush(stdout);
    if (!Folder.empty()) WritePng(Image, Folder + "/kelvo-" + Name + ".png");
  };
  for (const int32 Spp : {4, 16, 32, 48, 64}) Measure("fixed", Spp, 0.0f, false);
  // Adaptive renders are steered by their threshold: a sweep of it, with
  // samples to spare, traces their time against their noise.
  for (const float Threshold : {0.1f, 0.07f, 0.05f, 0.035f, 0.025f}) Measure("adaptive", 256, Threshold, false);
  Measure("adaptive", 64, Adaptive, false);
  Measure("denoised", 16, Adaptive, true);
  std::printf("mean level %.2f\n", MeanLevel(Reference));
  return 0;
}
