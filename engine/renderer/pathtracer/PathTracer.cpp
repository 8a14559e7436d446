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

// Sums over one pixel's samples (the denoiser's guides are summed into its
// own buffers).
struct FPixelSums {
  FRgb Sum, SumSq;
  // Of the samples as the display shows them (exposed, clipped at 1): noise
  // above white is never seen, so it should not keep a pixel sampling.
  FRgb ShownSum, ShownSumSq;
  int32 N = 0;
  int32 Hits = 0;  // samples whose camera ray met a surface
  int32 Covered = 0;
  float Shadow = 0.0f;

  void Add(const FPathSample& S, float Exposure) {
    Sum += S.Radiance;
    SumSq += S.Radiance * S.Radiance;
    const FRgb Shown{std::min(S.Radiance.R * Exposure, 1.0f), std::min(S.Radiance.G * Exposure, 1.0f),
                     std::min(S.Radiance.B * Exposure, 1.0f)};
    ShownSum += Shown;
    ShownSumSq += Shown * Shown;
    ++N;
    if (std::isfinite(S.Depth)) ++Hits;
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
  float RelativeError() const {
    if (N < 2) return std::numeric_limits<float>::max();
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

// Adds the pixel's samples up to To (its sample indices N to To - 1).
void TracePixel(const FTileJob& Job, int32 X, int32 Y, int32 To, FPixelSums& Sums) {
  const size_t Pixel = size_t(Y) * size_t(Job.Out.Width) + size_t(X);
  const uint32 FirstSample = uint32(std::max(0, Job.Settings.TemporalSampleIndex)) * uint32(Job.SamplesPerPixel);
  FDenoiseGuides* G = Job.Guides;
  while (Sums.N < To) {
    FPathSampler Random(uint32(Pixel), FirstSample + uint32(Sums.N), Job.Settings.Seed);
    const float Jx = Random.NextFloat();
    const float Jy = Random.NextFloat();
    const float Lu = Random.NextFloat();
    const float Lv = Random.NextFloat();
    const FCameraRay Ray = Job.Camera.GenerateRay(float(X) + Jx, float(Y) + Jy, Lu, Lv);
    const FPathSample S = Job.Integrator.Trace(Ray, Random);
    Sums.Add(S, Job.Exposure);
    if (!G) continue;
    G->Albedo[Pixel] += S.Albedo;
    if (std::isfinite(S.Depth)) {
      G->Normal[Pixel] = G->Normal[Pixel] + S.Normal;
      G->Depth[Pixel] += S.Depth;
    }
  }
}

// Writes the pixel's mean, coverage, shadow, guides and stencil.
void FinishPixel(const FTileJob& Job, int32 X, int32 Y, const FPixelSums& Sums) {
  const size_t Pixel = size_t(Y) * size_t(Job.Out.Width) + size_t(X);
  const int32 N = std::max(1, Sums.N);
  const float Scale = Job.Exposure / float(N);
  const FRgb& Sum = Sums.Sum;
  Job.Out.Pixels[Pixel] = FLinearColor(Sum.R * Scale, Sum.G * Scale, Sum.B * Scale, 1.0f);
  Job.Out.LayerCoverage[Pixel] = float(Sums.Covered) / float(N);
  if (!Job.Out.ShadowOpacity.empty()) Job.Out.ShadowOpacity[Pixel] = Sums.Shadow / float(N);
  if (FDenoiseGuides* G = Job.Guides) {
    G->Albedo[Pixel] *= 1.0f / float(N);
    // A pixel most of whose samples met nothing counts as background.
    G->Depth[Pixel] = Sums.Hits * 2 > N ? G->Depth[Pixel] / float(Sums.Hits) : Infinity;
    const FRgb V = FPixelSums::VarianceOfMean(Sums.Sum, Sums.SumSq, N);
    const float Sd = 0.2126f * std::sqrt(V.R) + 0.7152f * std::sqrt(V.G) + 0.0722f * std::sqrt(V.B);
    G->Variance[Pixel] = Sd * Sd * Job.Exposure * Job.Exposure;
  }
  // The stencil layer is read at the pixel centre through a pinhole.
  const FCameraRay Centre = Job.Camera.GenerateRay(float(X) + 0.5f, float(Y) + 0.5f, 0.0f, 0.0f);
  Job.Out.Stencil[Pixel] = Job.Integrator.NearestStencil(Centre);
}

// Calls Fn(X, Y, pixel index) for the pixels of a tile, in order.
template <typename TFn>
void ForEachPixelOfTile(const FTileJob& Job, size_t Tile, TFn&& Fn) {
  const int32 W = Job.Out.Width, H = Job.Out.Height;
  const int32 TilesX = (W + TileSize - 1) / TileSize;
  const int32 X0 = int32(Tile % size_t(TilesX)) * TileSize, Y0 = int32(Tile / size_t(TilesX)) * TileSize;
  for (int32 Y = Y0; Y < std::min(Y0 + TileSize, H); ++Y)
    for (int32 X = X0; X < std::min(X0 + TileSize, W); ++X) Fn(X, Y, size_t(Y) * size_t(W) + size_t(X));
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
  const size_t Tiles = size_t(TilesX) * size_t(TilesY);
  // One thread asked for: the calling thread alone; otherwise the engine's pool.
  const auto ForEachTile = [&Settings, Tiles](const auto& Fn) {
    const auto Chunk = [&Fn](size_t Begin, size_t End) {
      const FFlushDenormalsScope Flush;
      for (size_t Tile = Begin; Tile < End; ++Tile) Fn(Tile);
    };
    if (Settings.Threads == 1)
      Chunk(0, Tiles);
    else
      kelvo::tasks::ParallelForChunks(Tiles, 1, Chunk);
  };
  std::atomic<int32> TilesDone{0};
  const auto TileDone = [&](int32 Passes) {
    const int32 Done = TilesDone.fetch_add(1) + 1;
    if (Settings.Progress) Settings.Progress(std::min(1.0f, float(Done) / (float(Tiles) * float(Passes))));
  };

  if (!bAdaptive) {
    ForEachTile([&](size_t Tile) {
      ForEachPixelOfTile(Job, Tile, [&](int32 X, int32 Y, size_t) {
        FPixelSums Sums;
        TracePixel(Job, X, Y, Spp, Sums);
        FinishPixel(Job, X, Y, Sums);
      });
      TileDone(1);
    });
  } else {
    // In rounds over the whole image: a pixel goes on while its own noise or
    // a neighbour's is above the threshold, so that a pixel whose few samples
    // happened to agree does not stop alone in a noisy area. Each pixel's
    // samples are its own, so the rounds give the same image on any number
    // of threads.
    std::vector<int32> Targets;
    for (int32 T = Job.MinSamples;; T = std::min(Spp, T + NextCheckStep(T))) {
      Targets.push_back(T);
      if (T >= Spp) break;
    }
    std::vector<FPixelSums> Sums(Count);
    std::vector<uint8> Active(Count, 1), Next(Count, 0);
    std::vector<float> Noise(Count, 0.0f);
    const int32 W = Image.Width, H = Image.Height;
    for (size_t Round = 0; Round < Targets.size(); ++Round) {
      const int32 Target = Targets[Round];
      ForEachTile([&](size_t Tile) {
        ForEachPixelOfTile(Job, Tile, [&](int32 X, int32 Y, size_t Pixel) {
          if (!Active[Pixel]) return;
          TracePixel(Job, X, Y, Target, Sums[Pixel]);
          Noise[Pixel] = Sums[Pixel].RelativeError();
        });
        TileDone(int32(Targets.size()));
      });
      if (Round + 1 == Targets.size()) break;
      bool bAny = false;
      for (int32 Y = 0; Y < H; ++Y)
        for (int32 X = 0; X < W; ++X) {
          const size_t Pixel = size_t(Y) * size_t(W) + size_t(X);
          Next[Pixel] = 0;
          if (!Active[Pixel]) continue;
          float Worst = 0.0f;
          for (int32 Ny = std::max(0, Y - 1); Ny <= std::min(H - 1, Y + 1); ++Ny)
            for (int32 Nx = std::max(0, X - 1); Nx <= std::min(W - 1, X + 1); ++Nx)
              Worst = std::max(Worst, Noise[size_t(Ny) * size_t(W) + size_t(Nx)]);
          Next[Pixel] = Worst >= Settings.AdaptiveThreshold ? 1 : 0;
          bAny = bAny || Next[Pixel] != 0;
        }
      Active.swap(Next);
      if (!bAny) break;
    }
    ForEachTile([&](size_t Tile) {
      ForEachPixelOfTile(Job, Tile, [&](int32 X, int32 Y, size_t Pixel) { FinishPixel(Job, X, Y, Sums[Pixel]); });
    });
    if (Settings.Progress) Settings.Progress(1.0f);
  }
  if (Settings.bDenoise) DenoiseImage(Guides, Image.Pixels);
  Out = std::move(Image);
  return true;
}

}  // namespace kelvo::renderer
