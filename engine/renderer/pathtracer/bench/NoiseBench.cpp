// Noise of the path tracer at equal samples per pixel: RMSE, in 8-bit sRGB
// levels, of 4, 16 and 64 spp against the same renderer's own 1024-spp image
// of the million-triangle still (the way the peer renderer's figures are
// taken: against its own converged image).
// Usage: pathtracer_noise_bench [width] [height] [reference spp]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

}  // namespace

int main(int Argc, char** Argv) {
  const int32 Width = Argc > 1 ? std::max(1, std::atoi(Argv[1])) : 320;
  const int32 Height = Argc > 2 ? std::max(1, std::atoi(Argv[2])) : 180;
  const int32 ReferenceSpp = Argc > 3 ? std::max(64, std::atoi(Argv[3])) : 1024;
  const FRenderScene Scene = MakeScene();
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
  std::printf("peer figures (Cycles, its own 2048-spp reference): 18.1 at 4 spp, 7.2 at 16, 3.3 at 64\n");
  for (const int32 Spp : {4, 16, 64}) {
    const FRenderedImage Image = Render(Spp, 7u, Seconds);
    std::printf("%3d spp: RMSE %5.2f levels, %.3f s\n", Spp, Rmse(Image, Reference), Seconds);
  }
  return 0;
}
