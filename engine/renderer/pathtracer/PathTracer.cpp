/*
 * Renders an image by cutting it into square tiles that worker threads claim from an atomic
 * counter. Render checks the size, takes the lock, brings the traced scene up to date and sets up
 * the camera, samplers and integrator that the workers share. RenderTile then averages the samples
 * of each pixel into a private image. That image reaches the caller once all workers have joined,
 * so a failed render leaves an empty result.
 */
#include "engine/renderer/pathtracer/PathTracer.h"

#include <xmmintrin.h>
#include <pmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/EmbreeHandles.h"
#include "engine/renderer/pathtracer/EnvironmentSampler.h"
#include "engine/renderer/pathtracer/LensCamera.h"
#include "engine/renderer/pathtracer/PathIntegrator.h"
#include "engine/renderer/pathtracer/PathSampler.h"
#include "engine/renderer/pathtracer/PathTracerScene.h"

namespace kelvo::renderer {
namespace {

using namespace pathtracer;

constexpr int32 TileSize = 16;
// At this limit an image has 2^28 pixels and 2^20 tiles, so pixel indices fit uint32 and tile
// numbers fit int32.
constexpr int32 MaxImageSide = 16384;
constexpr int32 MaxSamplesPerPixel = 1 << 16;
constexpr int32 MaxBounceLimit = 1024;

// What all workers share. The references point at locals of Render, which outlive the workers
// because those join first.
struct FTileJob {
  const FLensCamera& Camera;
  const FPathIntegrator& Integrator;
  const FRenderSettings& Settings;
  int32 SamplesPerPixel;
  float Exposure;
  FRenderedImage& Out;
};

void RenderTile(const FTileJob& Job, int32 X0, int32 Y0) {
  const int32 W = Job.Out.Width, H = Job.Out.Height;
  const int32 Spp = Job.SamplesPerPixel;
  // Successive temporal indices take adjoining runs of the sample sequence: index 3 at 16 samples
  // uses 48 to 63. A negative index counts as 0.
  const uint32 FirstSample = uint32(std::max(0, Job.Settings.TemporalSampleIndex)) * uint32(Spp);
  for (int32 Y = Y0; Y < std::min(Y0 + TileSize, H); ++Y) {
    for (int32 X = X0; X < std::min(X0 + TileSize, W); ++X) {
      const size_t Pixel = size_t(Y) * size_t(W) + size_t(X);
      FRgb Sum;
      int32 Covered = 0;
      float Shadow = 0.0f;
      for (int32 Sample = 0; Sample < Spp; ++Sample) {
        FPathSampler Random(uint32(Pixel), FirstSample + uint32(Sample), Job.Settings.Seed);
        // The order of these draws matters: pixel and lens positions each take a pair starting at
        // an even dimension, which is what stratifies them in 2D.
        const float Jx = Random.NextFloat();
        const float Jy = Random.NextFloat();
        const float Lu = Random.NextFloat();
        const float Lv = Random.NextFloat();
        const FCameraRay Ray = Job.Camera.GenerateRay(float(X) + Jx, float(Y) + Jy, Lu, Lv);
        const FPathSample Result = Job.Integrator.Trace(Ray, Random);
        Sum += Result.Radiance;
        if (Result.bPrimaryHit && Result.Stencil != 0) ++Covered;
        Shadow += Result.Shadow;
      }
      // Exposure scales radiance alone; coverage and shadow are fractions of the samples and are
      // just averaged.
      const float Scale = Job.Exposure / float(Spp);
      Job.Out.Pixels[Pixel] = FLinearColor(Sum.R * Scale, Sum.G * Scale, Sum.B * Scale, 1.0f);
      Job.Out.LayerCoverage[Pixel] = float(Covered) / float(Spp);
      if (!Job.Out.ShadowOpacity.empty()) Job.Out.ShadowOpacity[Pixel] = Shadow / float(Spp);
      // The stencil layer is read at the pixel centre through a pinhole.
      const FCameraRay Centre = Job.Camera.GenerateRay(float(X) + 0.5f, float(Y) + 0.5f, 0.0f, 0.0f);
      // Tiles do not overlap, so each pixel's elements are written by one worker and need no lock.
      Job.Out.Stencil[Pixel] = Job.Integrator.NearestStencil(Centre);
    }
  }
}

int32 ThreadCount(int32 Requested, int32 Tiles) {
  // hardware_concurrency may return 0, which the clamp turns into one thread. More threads than
  // tiles would find no work: a 20x20 image has 4 tiles and gets at most 4.
  int32 N = Requested > 0 ? Requested : int32(std::thread::hardware_concurrency());
  return std::clamp(N, 1, std::max(1, Tiles));
}

}  // namespace

FPathTracer::FPathTracer() : TracedScene(std::make_unique<FPathTracerScene>()) {}

// Defined here because unique_ptr needs the complete FPathTracerScene to destroy it, and the
// header only declares that class.
FPathTracer::~FPathTracer() = default;

bool FPathTracer::CanRun() {
  static const bool bCanRun = [] { return static_cast<bool>(FEmbreeDevice(rtcNewDevice(nullptr))); }();
  return bCanRun;
}

int32 FPathTracer::GetSceneCommitCount() const {
  // Waits for a running render to finish, as Render holds this mutex throughout.
  const std::lock_guard Lock(SceneMutex);
  return TracedScene->GetCommitCount();
}

bool FPathTracer::Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
                         FString& Error) const {
  Out = FRenderedImage();
  if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Width > MaxImageSide || Settings.Height > MaxImageSide) {
    Error = "Path tracer: image size " + std::to_string(Settings.Width) + "x" + std::to_string(Settings.Height) +
            " cannot be rendered";
    return false;
  }
  // Held until the workers have joined, since they read the traced scene that another Build would
  // replace. A progress callback must therefore not call Render or GetSceneCommitCount on this
  // tracer: it would wait for ever.
  const std::lock_guard Lock(SceneMutex);
  FPathTracerScene& Traced = *TracedScene;
  if (!Traced.Build(Scene, Error)) {
    Error = "Path tracer: " + Error;
    return false;
  }
  const FTextureSet Textures(Scene.Materials, &TextureCache);
  const FEnvironmentSampler Environment(Scene.Environment, EnvironmentCache.Get(Scene.Environment));
  const FLensCamera Camera(Scene.Camera, Settings.Width, Settings.Height);
  const FPathIntegrator Integrator(Scene, Traced, Textures, Environment,
                                   std::clamp(Settings.MaxBounces, 0, MaxBounceLimit));

  FRenderedImage Image;
  Image.Width = Settings.Width;
  Image.Height = Settings.Height;
  const size_t Count = size_t(Image.Width) * size_t(Image.Height);
  Image.Pixels.assign(Count, FLinearColor(0, 0, 0, 1));
  Image.LayerCoverage.assign(Count, 0.0f);
  Image.Stencil.assign(Count, 0);
  if (Scene.Backdrop.bShadowInAlphaMask && Scene.Backdrop.IsValid()) Image.ShadowOpacity.assign(Count, 0.0f);

  const FTileJob Job{Camera,
                     Integrator,
                     Settings,
                     std::clamp(Settings.SamplesPerPixel, 1, MaxSamplesPerPixel),
                     std::exp2(std::clamp(Scene.Camera.ExposureBias, -30.0f, 30.0f)),
                     Image};
  // Rounded up, so that a partial tile covers the edge: a width of 100 gives 115 / 16 = 7 tiles,
  // the last 4 pixels wide.
  const int32 TilesX = (Image.Width + TileSize - 1) / TileSize;
  const int32 TilesY = (Image.Height + TileSize - 1) / TileSize;
  const int32 Tiles = TilesX * TilesY;
  std::atomic<int32> NextTile{0};
  std::atomic<int32> TilesDone{0};
  // The modes below belong to the calling thread, so every worker has to set them itself.
  auto Worker = [&] {
    // Denormals only slow the traversal down.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    for (int32 Tile = NextTile.fetch_add(1); Tile < Tiles; Tile = NextTile.fetch_add(1)) {
      RenderTile(Job, (Tile % TilesX) * TileSize, (Tile / TilesX) * TileSize);
      // Each count is handed out once, so one call reports 1.0, but calls come from several
      // threads at once and may arrive out of order.
      const int32 Done = TilesDone.fetch_add(1) + 1;
      if (Settings.Progress) Settings.Progress(float(Done) / float(Tiles));
    }
  };
  {
    // Leaving this scope joins the threads; the image must not be moved out before that.
    std::vector<std::jthread> Workers;
    const int32 N = ThreadCount(Settings.Threads, Tiles);
    Workers.reserve(size_t(N));
    for (int32 I = 0; I < N; ++I) Workers.emplace_back(Worker);
  }
  Out = std::move(Image);
  return true;
}

}  // namespace kelvo::renderer
