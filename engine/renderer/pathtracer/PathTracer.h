#pragma once
// The path-traced pass: a unidirectional path tracer over the same scene
// snapshot the rasteriser draws. Each pixel sample follows its own seeded
// random sequence, so the same seed gives the same image on any number of
// threads. Keep one path tracer for a job: its Embree scene is kept from
// render to render while the geometry stays the same.

#include <memory>
#include <mutex>

#include "engine/renderer/RenderScene.h"
#include "engine/renderer/TextureSampler.h"
#include "engine/renderer/pathtracer/EnvironmentSampler.h"

namespace kelvo::renderer::pathtracer {
class FPathTracerScene;
}

namespace kelvo::renderer {

class FPathTracer : public IRenderer {
 public:
  // Uses Settings.SamplesPerPixel and Settings.MaxBounces (the number of
  // times a path may scatter; 0 shows emission and the background only),
  // the adaptive threshold and minimum samples, and bDenoise. Tiles run on
  // the engine's thread pool; Settings.Threads of 1 keeps them on the
  // calling thread (the image is the same either way).
  bool Render(const FRenderScene& Scene, const FRenderSettings& Settings, FRenderedImage& Out,
              FString& Error) const override;

  FPathTracer();
  ~FPathTracer() override;

  // Whether Embree opens a device here, so that a render can run at all.
  // Asked once per process: the answer does not change while it runs.
  static bool CanRun();

  // How many times an Embree scene was committed: once for geometry that
  // stays the same across renders.
  int32 GetSceneCommitCount() const;

 private:
  // All outlive frames: textures, environments and geometry rarely change between them.
  FTextureSamplerCache TextureCache;
  pathtracer::FEnvironmentDistributionCache EnvironmentCache;
  mutable std::mutex SceneMutex;  // held for a whole render
  std::unique_ptr<pathtracer::FPathTracerScene> TracedScene;
};

}  // namespace kelvo::renderer
