/*
 * Turns a scene and its settings into a finished image on the CPU. Render checks the size and
 * camera, fills one FFrame with projection, sample positions, textures, meshes, lighting and
 * shadow data, then worker threads render tiles from it into the output and a shared set of
 * occlusion layers. A last pass composes those layers into the image. SamplePosition drives the
 * sub-pixel jitter, the points on area lights and the point on the lens, each with its own seed so
 * that the three do not line up.
 */
#include "engine/renderer/raster/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/renderer/ParallelFor.h"
#include "engine/renderer/raster/FramePrep.h"
#include "engine/renderer/raster/Occlusion.h"
#include "engine/renderer/raster/OcclusionFilter.h"
#include "engine/renderer/raster/RasterFrame.h"
#include "engine/renderer/raster/Shading.h"
#include "engine/renderer/raster/TileRender.h"

namespace kelvo::renderer {

namespace {
constexpr int32 kMaxSize = 16384;  // per side
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

using namespace raster;

FVec2f FRasterizer::SamplePosition(int32 Index, int32 SamplesPerPixel, uint32 Seed, int32 TemporalSampleIndex) {
  // R2 sequence (generalised golden ratio); the seed picks a fixed rotation of it.
  constexpr double A1 = 0.7548776662466927, A2 = 0.5698402909980532;
  // Successive calls continue one sequence: with 4 samples per pixel, temporal index 2 and Index 1
  // give N = 9. The 64-bit product keeps long accumulations from overflowing.
  const double N = double(int64_t(TemporalSampleIndex) * std::max(SamplesPerPixel, 1) + Index);
  double OX = 0.0, OY = 0.0;
  if (Seed != 0) {
    // Mixes the seed's bits so that neighbouring seeds give unrelated offsets; the low 16 bits
    // shift X and the high 16 shift Y.
    uint32 H = Seed * 0x9E3779B9u;
    H ^= H >> 16;
    H *= 0x85EBCA6Bu;
    H ^= H >> 13;
    H *= 0xC2B2AE35u;
    H ^= H >> 16;
    OX = double(H & 0xFFFFu) / 65536.0;
    OY = double(H >> 16) / 65536.0;
  }
  auto Frac = [](double V) { return float(V - std::floor(V)); };
  // Narrowing to float can round a fraction just under 1 up to 1.0, so the cap keeps the result
  // inside [0, 1). With seed 0, N = 1 gives about (0.255, 0.070).
  return {std::min(Frac(0.5 + N * A1 + OX), 0.99999994f), std::min(Frac(0.5 + N * A2 + OY), 0.99999994f)};
}

// The tests on f-stop and focal length also guard the division that yields the lens radius in
// Render.
bool FRasterizer::HasDepthOfField(const FRenderCamera& Cam) {
  return !Cam.bOrthographic && Cam.ApertureFStop > 0.0f && Cam.FocalLengthMm > 0.0f && Cam.FocusDistance > kNear;
}

bool FRasterizer::Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
                         FString& Error) const {
  Out = FRenderedImage();
  if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Width > kMaxSize || Settings.Height > kMaxSize) {
    Error = "The output size must be between 1 and 16384 pixels on each side.";
    return false;
  }
  const FRenderCamera& Cam = Scene.Camera;
  FFrame Fr;
  Fr.Scene = &Scene;
  FProjection& P = Fr.Proj;
  P.Eye = Cam.Position;
  P.F = Normalize(Cam.Forward);
  P.R = Normalize(Cam.Right);
  P.U = Normalize(Cam.Up);
  if (Dot(P.F, P.F) < 0.5f || Dot(P.R, P.R) < 0.5f || Dot(P.U, P.U) < 0.5f) {
    Error = "The camera has no orientation.";
    return false;
  }
  P.Width = Settings.Width;
  P.Height = Settings.Height;
  P.bOrtho = Cam.bOrthographic;
  const float Aspect = float(Settings.Width) / float(Settings.Height);
  if (P.bOrtho) {
    const float HalfW = std::max(Cam.OrthoWidth, 1e-3f) * 0.5f;
    P.ScaleX = 1.0f / HalfW;
    // For 1920 x 1080 and an ortho width of 200, HalfW is 100 and the visible half height is 100 /
    // 1.778 = 56.25.
    P.ScaleY = Aspect / HalfW;
  } else {
    const float Fov = std::clamp(Cam.HorizontalFovDegrees, 0.1f, 179.0f);
    const float TanHalf = std::tan(Fov * 0.5f * kPi / 180.0f);
    P.ScaleX = 1.0f / TanHalf;
    P.ScaleY = Aspect / TanHalf;
    // Depth of field builds up over the temporal samples a caller accumulates: each call looks
    // from one point of the lens (the first from its centre).
    if (HasDepthOfField(Cam) && Settings.TemporalSampleIndex != 0) {
      // Focal length over f-stop is the aperture's diameter in millimetres; 0.05 halves it and
      // converts to centimetres, so 50 mm at f/2 gives 1.25.
      const float RadiusCm = std::min(Cam.FocalLengthMm / Cam.ApertureFStop * 0.05f, 1000.0f);
      const FVec2f D =
          SquareToDisk(SamplePosition(0, 1, Settings.Seed * 40503u + 12345u, Settings.TemporalSampleIndex));
      P.LensX = D.X * RadiusCm;
      P.LensY = D.Y * RadiusCm;
      P.FocusDistance = Cam.FocusDistance;
    }
  }
  Fr.Exposure = std::exp2(std::clamp(Cam.ExposureBias, -30.0f, 30.0f));
  // Rounds up so a partial tile covers the remainder: with 32-pixel tiles, 1080 rows need 34.
  Fr.TilesX = (Settings.Width + kTile - 1) / kTile;
  Fr.TilesY = (Settings.Height + kTile - 1) / kTile;
  Fr.Samples = std::clamp(Settings.SpatialSamples, 1, kMaxSpatialSamples);
  Fr.SampleBase = uint32(std::max(0, Settings.TemporalSampleIndex)) * uint32(Fr.Samples);
  Fr.Seed = Settings.Seed;
  Fr.OcclusionRays = OcclusionRaysPerSample(Fr.Samples);
  Fr.GroundPackets = GroundPacketsPerPixel(Fr.Samples);
  for (int32 S = 0; S < Fr.Samples; ++S)
    Fr.Jitter.push_back(SamplePosition(S, Fr.Samples, Settings.Seed, Settings.TemporalSampleIndex));
  // One extra entry, at index Fr.Samples, holds the pixel centre.
  Fr.Jitter.push_back({0.5f, 0.5f});
  // Light points follow their own rotation of the sequence, so they do not line up with the
  // sub-pixel positions. A lone sample aims at the light's centre; a lone sample per call that
  // the caller accumulates (temporal index > 0) walks the sequence like the jitter does.
  const bool bLone = Fr.Samples == 1 && Settings.TemporalSampleIndex == 0;
  for (int32 S = 0; S < Fr.Samples; ++S)
    Fr.LightJitter.push_back(
        bLone ? FVec2f{0.5f, 0.5f}
              : SamplePosition(S, Fr.Samples, Settings.Seed * 2654435761u + 977u, Settings.TemporalSampleIndex));
  Fr.LightJitter.push_back({0.5f, 0.5f});

  // hardware_concurrency may return 0 when the count is unknown.
  const int32 Hardware = int32(std::max(1u, std::thread::hardware_concurrency()));
  Fr.Threads = std::clamp(Settings.Threads > 0 ? Settings.Threads : Hardware, 1, 256);
  Fr.Textures = std::make_unique<FTextureSet>(Scene.Materials, &TextureCache);
  PrepareMeshes(Fr);
  // This shared pointer must live until the end of Render, because Fr.Lighting keeps only the raw
  // pointer.
  const std::shared_ptr<const FEnvironmentLighting> EnvLighting = EnvironmentCache.Get(Scene.Environment);
  Fr.Lighting.Scene = &Scene;
  Fr.Lighting.Environment = EnvLighting.get();
  Fr.Lighting.SceneScale = SceneSize(Scene);
  PrepareShadows(Fr, ShadowCache);
  if (Scene.Backdrop.IsValid() && Scene.Environment.bVisibleToCamera)
    Fr.GroundSky = GroundSkyLuminance(Scene.Environment);

  Out.Width = Settings.Width;
  Out.Height = Settings.Height;
  const size_t NP = size_t(Settings.Width) * Settings.Height;
  Out.Pixels.assign(NP, FLinearColor(0, 0, 0, 1));
  Out.LayerCoverage.assign(NP, 0.0f);
  Out.Stencil.assign(NP, 0);
  if (Scene.Backdrop.bShadowInAlphaMask && Scene.Backdrop.IsValid()) Out.ShadowOpacity.assign(NP, 0.0f);

  const int32 NumTiles = Fr.TilesX * Fr.TilesY;
  std::atomic<int32> TilesDone{0};
  FOcclusionLayers Layers(NP);
  // Tiles are numbered row by row: with 60 per row, I = 125 is column 5, row 2. Progress is called
  // from inside the parallel work, so the callback must tolerate concurrent calls and shares that
  // arrive out of order.
  ParallelFor(Fr.Threads, size_t(NumTiles), [&](size_t I) {
    RenderTile(Fr, int32(I) % Fr.TilesX, int32(I) / Fr.TilesX, Layers, Out);
    const int32 Done = TilesDone.fetch_add(1) + 1;
    if (Settings.Progress) Settings.Progress(float(Done) / float(NumTiles));
  });
  // Must follow the tile loop, since filtering reads neighbouring pixels that may belong to other
  // tiles.
  ComposeFiltered(Fr, Layers, Out);
  return true;
}

}  // namespace kelvo::renderer
