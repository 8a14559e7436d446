// Samples per second of the path tracer on a generated one-million-triangle
// still at 1920x1080, for 1, 2, 4, ... threads up to all cores.
// Usage: pathtracer_bench [samples per pixel] [max bounces] [width] [height]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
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

  const int32 Cores = int32(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int32> Counts;
  for (int32 T = 1; T < Cores; T *= 2) Counts.push_back(T);
  Counts.push_back(Cores);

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
    const double Seconds = std::max(1e-6, TimeRender(S) - Build);
    const double Samples = double(Width) * double(Height) * double(Spp);
    std::printf("threads %2d: %7.2f s tracing, %8.3f Msamples/s\n", Threads, Seconds, Samples / Seconds * 1e-6);
  }
  return 0;
}
