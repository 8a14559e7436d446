// Samples per second of the path tracer on a generated one-million-triangle
// still at 1920x1080, for 1, 2, 4, ... threads up to all cores.
// Usage: pathtracer_bench [samples per pixel] [max bounces] [width] [height]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/renderer/pathtracer/PathTracer.h"
#include "engine/renderer/testing/TestMeshes.h"

namespace {

using namespace kelvo::renderer;

FRenderScene MakeScene() {
  FRenderScene Scene;
  Scene.Materials = {fixtures::SurfaceMaterial({0.7f, 0.3f, 0.2f, 1}, 0.0f, 0.4f),   // plastic
                     fixtures::SurfaceMaterial({0.9f, 0.8f, 0.5f, 1}, 1.0f, 0.25f),  // metal
                     fixtures::SurfaceMaterial({0.5f, 0.5f, 0.5f, 1}, 0.0f, 0.8f)};  // floor

  // Four blobs of 250,000 triangles each.
  for (int32 I = 0; I < 4; ++I) {
    FRenderMesh Blob =
        fixtures::MakeSphere({400.0f, -180.0f + 120.0f * float(I), 50.0f}, 50.0f, 250, 500, {0.04f, 23.0f, 17.0f});
    Blob.MaterialIndex = I % 2;
    Blob.Stencil = 1;
    Scene.Meshes.push_back(std::move(Blob));
  }
  FRenderMesh Ground = fixtures::MakeFloor(0.0f, 2000.0f);
  Ground.MaterialIndex = 2;
  Scene.Meshes.push_back(std::move(Ground));

  FRenderLight Key;
  Key.Type = ERenderLightType::Rect;
  Key.Position = {250, -250, 350};
  Key.Direction = {0.3f, 0.5f, -0.8f};
  Key.Width = Key.Height = 100.0f;
  Key.Radiance = {20, 19, 18, 1};
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = {0.4f, 0.3f, -0.85f};
  Sun.Radiance = {2, 2, 1.8f, 1};
  Scene.Lights = {Key, Sun};

  // A sky gradient brighter at the zenith.
  auto Sky = std::make_shared<std::vector<FLinearColor>>();
  constexpr int32 W = 256, H = 128;
  for (int32 Y = 0; Y < H; ++Y)
    for (int32 X = 0; X < W; ++X) {
      const float T = 1.0f - float(Y) / float(H);
      Sky->push_back({0.3f + 0.5f * T, 0.4f + 0.5f * T, 0.6f + 0.6f * T, 1});
    }
  Scene.Environment.Width = W;
  Scene.Environment.Height = H;
  Scene.Environment.Pixels = Sky;

  Scene.Camera.Position = {0, 0, 120};
  Scene.Camera.Forward = {0.985f, 0.0f, -0.174f};
  Scene.Camera.Right = {0, 1, 0};
  Scene.Camera.Up = {0.174f, 0.0f, 0.985f};
  Scene.Camera.HorizontalFovDegrees = 60.0f;
  return Scene;
}

}  // namespace

int main(int Argc, char** Argv) {
  const int32 Spp = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 1;
  const int32 Bounces = Argc > 2 ? std::max(0, std::atoi(Argv[2])) : 4;
  const int32 Width = Argc > 3 ? std::max(1, std::atoi(Argv[3])) : 1920;
  const int32 Height = Argc > 4 ? std::max(1, std::atoi(Argv[4])) : 1080;

  const FRenderScene Scene = MakeScene();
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
