// Samples per second of the path tracer on a generated one-million-triangle
// still at 1920x1080, on the calling thread alone and on the engine's pool,
// every pixel getting all its samples (adaptive sampling off).
// Usage: pathtracer_bench [samples per pixel] [max bounces] [width] [height]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/pathtracer/bench/BenchScene.h"

using namespace kelvo::renderer;

int main(int Argc, char** Argv) {
  const int32 Spp = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 1;
  const int32 Bounces = Argc > 2 ? std::max(0, std::atoi(Argv[2])) : 4;
  const int32 Width = Argc > 3 ? std::max(1, std::atoi(Argv[3])) : 1920;
  const int32 Height = Argc > 4 ? std::max(1, std::atoi(Argv[4])) : 1080;

  const FRenderScene Scene = bench::MakeBenchScene();
  size_t Triangles = 0;
  for (const FRenderMesh& M : Scene.Meshes) Triangles += M.Indices.size() / 3;
  std::printf("%zu triangles, %dx%d, %d spp, %d bounces\n", Triangles, Width, Height, Spp, Bounces);

  // 1: the calling thread; 0: the pool.
  const std::vector<int32> Counts = {1, 0};

  // Each render builds the BVH again: time that on a tiny image and take it
  // off, so the figures are tracing speed.
  auto TimeRender = [&Scene](FRenderSettings S) {
    FRenderedImage Image;
    FString Error;
    const auto Start = std::chrono::steady_clock::now();
    if (!FPathTracer().Render(Scene, S, Image, Error)) {
      std::fprintf(stderr, "render failed: %s\n", Error.c_str());
      std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  };
  FRenderSettings Tiny;
  Tiny.Width = Tiny.Height = 1;
  const double Build = TimeRender(Tiny);
  std::printf("scene build: %.2f s\n", Build);

  for (const int32 Threads : Counts) {
    FRenderSettings S;
    S.Width = Width;
    S.Height = Height;
    S.SamplesPerPixel = Spp;
    S.MaxBounces = Bounces;
    S.Threads = Threads;
    S.AdaptiveThreshold = 0.0f;
    const double Seconds = std::max(1e-6, TimeRender(S) - Build);
    const double Samples = double(Width) * double(Height) * double(Spp);
    std::printf("%s: %7.2f s tracing, %8.3f Msamples/s\n", Threads == 1 ? "one thread" : "task pool ", Seconds,
                Samples / Seconds * 1e-6);
  }
  return 0;
}
