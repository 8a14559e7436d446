// Times one 1920x1080 still of a generated mesh of about a million triangles
// (a bumpy sphere on a floor, a sun with shadows, an environment) and prints
// the seconds and the peak resident memory. Not a test: run it by hand.
//
//   engine_renderer_bench [samples-per-pixel] [threads] [rings]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/renderer/raster/Rasterizer.h"
#include "engine/renderer/testing/TestMeshes.h"

using namespace kelvo::renderer;

namespace {

// On Linux, ru_maxrss is in kibibytes, so main divides it by 1024 to print MiB. It is the
// high-water mark of the whole process, covering the scene build and both frames together.
long PeakRssKiB() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so such an argument ends up as one sample per
  // pixel.
  const int32 Samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int32 Threads = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  // The triangle count grows with the square of Rings: 4 gives 64 triangles and the upper limit of
  // 4000 gives 64 million.
  const int32 Rings = argc > 3 ? std::clamp(std::atoi(argv[3]), 4, 4000) : 500;

  const auto T0 = std::chrono::steady_clock::now();
  FRenderScene Scene;
  // 2 * Rings * (2 * Rings) triangles: Rings = 500 gives a million.
  Scene.Meshes.push_back(fixtures::MakeSphere({0, 0, 100.0f}, 100.0f, Rings, 2 * Rings, {0.03f, 12.0f, 9.0f}));
  // Material indices follow the order of Scene.Materials below: 0 is the subject, 1 the ground.
  Scene.Meshes[0].MaterialIndex = 0;
  Scene.Meshes[0].Stencil = 1;
  FRenderMesh Floor = fixtures::MakeFloor(0.0f, 2000.0f);
  Floor.MaterialIndex = 1;
  Scene.Meshes.push_back(Floor);
  Scene.Materials = {fixtures::SurfaceMaterial({0.8f, 0.3f, 0.2f, 1}, 0.0f, 0.35f),  // subject
                     fixtures::SurfaceMaterial({0.6f, 0.6f, 0.6f, 1}, 0.0f, 0.8f)};  // ground
  FRenderLight Sun;
  Sun.Type = ERenderLightType::Directional;
  Sun.Direction = Normalize({1, 0.5f, -1.5f});
  Sun.Radiance = {3, 3, 3, 1};
  Scene.Lights.push_back(Sun);
  // A sky gradient, 1024 x 512.
  auto Sky = std::make_shared<std::vector<FLinearColor>>(size_t(1024) * 512);
  for (int32 Y = 0; Y < 512; ++Y)
    for (int32 X = 0; X < 1024; ++X) {
      // V runs from 0 in the first row to 1 in the last. Row 255 gives 0.499 and is still sky, row
      // 256 gives 0.501 and is ground, so each half has 256 rows.
      const float V = float(Y) / 511.0f;
      (*Sky)[size_t(Y) * 1024 + X] =
          V < 0.5f ? FLinearColor(0.4f + V, 0.6f + V * 0.4f, 1.0f, 1) : FLinearColor(0.2f, 0.18f, 0.15f, 1);
    }
  Scene.Environment.Width = 1024;
  Scene.Environment.Height = 512;
  Scene.Environment.Pixels = Sky;
  Scene.Camera.Position = {-450, -120, 180};
  // Position plus this vector is (0, 0, 100), the centre of the sphere, so a changed position
  // needs a matching direction.
  Scene.Camera.Forward = Normalize({450, 120, -80});
  Scene.Camera.Right = Normalize(Cross({0, 0, 1}, Scene.Camera.Forward));
  // Forward and Right are perpendicular unit vectors, so their cross product already has unit
  // length. The order of the operands makes Up point towards +Z.
  Scene.Camera.Up = Cross(Scene.Camera.Forward, Scene.Camera.Right);
  Scene.Camera.HorizontalFovDegrees = 50.0f;
  const auto T1 = std::chrono::steady_clock::now();

  FRenderSettings Settings;
  Settings.Width = 1920;
  Settings.Height = 1080;
  Settings.SpatialSamples = Samples;
  Settings.Threads = Threads;
  FRasterizer Rasterizer;
  FRenderedImage Image;
  FString Error;
  if (!Rasterizer.Render(Scene, Settings, Image, Error)) {
    std::fprintf(stderr, "render failed: %s\n", Error.c_str());
    return 1;
  }
  const auto T2 = std::chrono::steady_clock::now();
  // A second frame reuses the prefiltered environment.
  if (!Rasterizer.Render(Scene, Settings, Image, Error)) return 1;
  const auto T3 = std::chrono::steady_clock::now();

  // Summed in double because there can be millions of values, and a float total would lose the
  // small ones. Dividing by the element count gives the mean printed as a percentage.
  double Covered = 0;
  for (float C : Image.LayerCoverage) Covered += C;
  const auto Sec = [](auto A, auto B) { return std::chrono::duration<double>(B - A).count(); };
  std::printf("triangles %zu, %dx%d, %d sample(s)/pixel, threads %d\n", Scene.Meshes[0].Indices.size() / 3 + 2,
              Settings.Width, Settings.Height, Samples, Threads);
  std::printf(
      "scene build %.3f s, first frame %.3f s, second frame %.3f s, peak RSS %.1f MiB, subject coverage %.1f%%\n",
      Sec(T0, T1), Sec(T1, T2), Sec(T2, T3), double(PeakRssKiB()) / 1024.0,
      100.0 * Covered / double(Image.LayerCoverage.size()));
  return 0;
}
