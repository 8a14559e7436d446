#pragma once
// The path-traced pass: a unidirectional path tracer over the same scene
// snapshot the rasteriser draws. Each pixel sample follows its own seeded
// random sequence, so the same seed gives the same image on any number of
// threads.

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/pathtracer/EnvironmentSampler.h"

namespace kelvo::renderer {

class FPathTracer : public IRenderer {
 public:
  // Uses Settings.SamplesPerPixel and Settings.MaxBounces (the number of
  // times a path may scatter; 0 shows emission and the background only).
  bool Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
              FString& Error) const override;

 private:
  // Both outlive frames: textures and environments rarely change between them.
  FTextureSamplerCache TextureCache;
  pathtracer::FEnvironmentDistributionCache EnvironmentCache;
};

}  // namespace kelvo::renderer
