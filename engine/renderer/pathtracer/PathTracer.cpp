#include "engine/renderer/pathtracer/PathTracer.h"

#include <xmmintrin.h>
#include <pmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/EmbreeHandles.h"
#include "engine/renderer/pathtracer/EnvironmentSampler.h"
#include "engine/renderer/pathtracer/LensCamera.h"
#include "engine/renderer/pathtracer/PathDenoiser.h"
#include "engine/renderer/pathtracer/PathIntegrator.h"
#include "engine/renderer/pathtracer/PathSampler.h"
#include "engine/renderer/pathtracer/PathTracerScene.h"
#include "engine/tasks/ParallelFor.h"

namespace kelvo::renderer {
namespace {

using namespace pathtracer;

constexpr int32 TileSize = 16;
constexpr int32 MaxImageSide = 16384;
constexpr int32 MaxSamplesPerPixel = 1 << 16;
constexpr int32 MaxBounceLimit = 1024;
constexpr float Infinity = std::numeric_limits<float>::infinity();

struct FTileJob {
  const FLensCamera& Camera;
  const FPathIntegrator& Integrator;
  const FRenderSettings& Settings;
  int32 SamplesPerPixel;
  int32 MinSamples;  // before the first convergence test; SamplesPerPixel when not adaptive
  float Exposure;
  FRenderedImage& Out;
  FDenoiseGuides* Guides;  // null when nothing is denoised
};

// Denormals only slow the traversal down. The pool's threads run other
// work too, so their floating-point mode is put back afterwards.
class FFlushDenormalsScope {
 public:
  FFlushDenormalsScope() : Saved(_mm_getcsr()) {
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
  }
  ~FFlushDenormalsScope() { _mm_setcsr(Saved); }
  FFlushDenormalsScope(const FFlushDenormalsScope&) = delete;
  FFlushDenormalsScope& operator=(const FFlushDenormalsScope&) = delete;

 private:
  unsigned Saved;
};

// Sums over one pixel's samples.
struct FPixelSums {
  FRgb Sum, SumSq, Albedo;
  // Of the samples as the display shows them (exposed, clipped at 1): noise
  // above white is never seen, so it should not keep a pixel sampling.
  FRgb ShownSum, ShownSumSq;
  FVec3f Normal;
  float Depth = 0.0f;
  int32 Hits = 0;
  int32 Covered = 0;
  float Shadow = 0.0f;

  void Add(const FPathSample& S, float Exposure) {
    Sum += S.Radiance;
    SumSq += S.Radiance * S.Radiance;
    const FRgb Shown{std::min(S.Radiance.R * Exposure, 1.0f), std::min(S.Radiance.G * Exposure, 1.0f),
                     std::min(S.Radiance.B * Exposure, 1.0f)};
    ShownSum += Shown;
    ShownSumSq += Shown * Shown;
    Albedo += S.Albedo;
    if (std::isfinite(S.Depth)) {
      Normal = Normal + S.Normal;
      Depth += S.Depth;
      ++Hits;
    }
    if (S.bPrimaryHit && S.Stencil != 0) ++Covered;
    Shadow += S.Shadow;
  }
  // Per channel, the variance of the mean of N samples.
  static FRgb VarianceOfMean(const FRgb& Sum, const FRgb& SumSq, int32 N) {
    if (N < 2) return {};
    const float InvN = 1.0f / float(N);
    const auto Channel = [&](float S, float Sq) { return std::max(0.0f, (Sq - S * S * InvN) / float(N - 1)) * InvN; };
    return {Channel(Sum.R, SumSq.R), Channel(Sum.G, SumSq.G), Channel(Sum.B, SumSq.B)};
  }
  // The standard error of the shown mean over the square root of its
  // brightness: roughly proportional to the noise in display levels.
  float RelativeError(int32 N) const {
    const FRgb V = VarianceOfMean(ShownSum, ShownSumSq, N);
    const float Mean = (ShownSum.R + ShownSum.G + ShownSum.B) / (3.0f * float(N));
    const float StdError = std::sqrt((V.R + V.G + V.B) * (1.0f / 3.0f));
    return StdError / std::sqrt(std::max(Mean, 1e-3f));
  }
};

// The largest power of two not above N / 2 (at least 1): checks fall on
// 16, 24, 32, 48, 64, ..., where the sample sets stay well stratified.
int32 NextCheckStep(int32 N) {
  int32 Step = 1;
  while (Step * 4 <= N) Step *= 2;
  return Step;
}

void RenderTile(const FTileJob& Job, int32 X0, int32 Y0) {
  const int32 W = Job.Out.Width, H = Job.Out.Height;
  const int32 Spp = Job.SamplesPerPixel;
  const float Threshold = Job.Settings.AdaptiveThreshold;
  const uint32 FirstSample = uint32(std::max(0, Job.Settings.TemporalSampleIndex)) * uint32(Spp);
  for (int32 Y = Y0; Y < std::min(Y0 + TileSize, H); ++Y) {
    for (int32 X = X0; X < std::min(X0 + TileSize, W); ++X) {
      const size_t Pixel = size_t(Y) * size_t(W) + size_t(X);
      FPixelSums Sums;
      int32 N = 0;
      for (int32 Next = Job.MinSamples;; Next = std::min(Spp, N + NextCheckStep(N))) {
        for (; N < Next; ++N) {
          FPathSampler Random(uint32(Pixel), FirstSample + uint32(N), Job.Settings.Seed);
          const float Jx = Random.NextFloat();
          const float Jy = Random.NextFloat();
          const float Lu = Random.NextFloat();
          const float Lv = Random.NextFloat();
          const FCameraRay Ray = Job.Camera.GenerateRay(float(X) + Jx, float(Y) + Jy, Lu, Lv);
          Sums.Add(Job.Integrator.Trace(Ray, Random), Job.Exposure);
        }
        if (N >= Spp || Sums.RelativeError(N) < Threshold) break;
      }
      const float Scale = Job.Exposure / float(N);
      const FRgb& Sum = Sums.Sum;
      Job.Out.Pixels[Pixel] = FLinearColor(Sum.R * Scale, Sum.G * Scale, Sum.B * Scale, 1.0f);
      Job.Out.LayerCoverage[Pixel] = float(Sums.Covered) / float(N);
      if (!Job.Out.ShadowOpacity.empty()) Job.Out.ShadowOpacity[Pixel] = Sums.Shadow / float(N);
      if (FDenoiseGuides* G = Job.Guides) {
        G->Albedo[Pixel] = Sums.Albedo * (1.0f / float(N));
        G->Normal[Pixel] = Sums.Normal;
        // A pixel most of whose samples met nothing counts as background.
        G->Depth[Pixel] = Sums.Hits * 2 > N ? Sums.Depth / float(Sums.Hits) : Infinity;
        const FRgb V = FPixelSums::VarianceOfMean(Sums.Sum, Sums.SumSq, N);
        const float Sd = 0.2126f * std::sqrt(V.R) + 0.7152f * std::sqrt(V.G) + 0.0722f * std::sqrt(V.B);
        G->Variance[Pixel] = Sd * Sd * Job.Exposure * Job.Exposure;
      }
      // The stencil layer is read at the pixel centre through a pinhole.
      const FCameraRay Centre = Job.Camera.GenerateRay(float(X) + 0.5f, float(Y) + 0.5f, 0.0f, 0.0f);
      Job.Out.Stencil[Pixel] = Job.Integrator.NearestStencil(Centre);
    }
  }
}

}  // namespace

FPathTracer::FPathTracer() : TracedScene(std::make_unique<FPathTracerScene>()) {}

FPathTracer::~FPathTracer() = default;

bool FPathTracer::CanRun() {
  static const bool bCanRun = [] { return static_cast<bool>(FEmbreeDevice(rtcNewDevice(nullptr))); }();
  return bCanRun;
}

int32 FPathTracer::GetSceneCommitCount() const {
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

  const int32 Spp = std::clamp(Settings.SamplesPerPixel, 1, MaxSamplesPerPixel);
  const bool bAdaptive = Settings.AdaptiveThreshold > 0.0f;
  FDenoiseGuides Guides;
  if (Settings.bDenoise) {
    Guides.Width = Image.Width;
    Guides.Height = Image.Height;
    Guides.Albedo.resize(Count);
    Guides.Normal.resize(Count);
    Guides.Depth.resize(Count);
    Guides.Variance.resize(Count);
  }
  const FTileJob Job{Camera,
                     Integrator,
                     Settings,
                     Spp,
                     bAdaptive ? std::clamp(Settings.AdaptiveMinSamples, 1, Spp) : Spp,
                     std::exp2(std::clamp(Scene.Camera.ExposureBias, -30.0f, 30.0f)),
                     Image,
                     Settings.bDenoise ? &Guides : nullptr};
  const int32 TilesX = (Image.Width + TileSize - 1) / TileSize;
  const int32 TilesY = (Image.Height + TileSize - 1) / TileSize;
  const int32 Tiles = TilesX * TilesY;
  std::atomic<int32> TilesDone{0};
  const auto RenderTiles = [&](size_t Begin, size_t End) {
    const FFlushDenormalsScope Flush;
    for (size_t Tile = Begin; Tile < End; ++Tile) {
      RenderTile(Job, int32(Tile % size_t(TilesX)) * TileSize, int32(Tile / size_t(TilesX)) * TileSize);
      const int32 Done = TilesDone.fetch_add(1) + 1;
      if (Settings.Progress) Settings.Progress(float(Done) / float(Tiles));
    }
  };
  // One thread asked for: the calling thread alone; otherwise the engine's pool.
  if (Settings.Threads == 1)
    RenderTiles(0, size_t(Tiles));
  else
    kelvo::tasks::ParallelForChunks(size_t(Tiles), 1, RenderTiles);
  if (Settings.bDenoise) DenoiseImage(Guides, Image.Pixels);
  Out = std::move(Image);
  return true;
}

}  // namespace kelvo::renderer
