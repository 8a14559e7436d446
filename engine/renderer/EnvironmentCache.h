#pragma once
// What a renderer derives from an environment image (prefiltered lighting, a
// sampling distribution): built on first use and kept while the same pixel
// buffer, at the same size, is drawn again. Thread-safe.

#include <memory>
#include <mutex>
#include <vector>

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

// T is built from the environment: T(const FRenderEnvironment&).
template <class T>
class TEnvironmentCache {
 public:
  std::shared_ptr<const T> Get(const FRenderEnvironment& Env) const {
    const std::lock_guard Lock(Mutex);
    if (!Value || Source.lock() != Env.Pixels || SourceWidth != Env.Width || SourceHeight != Env.Height) {
      Value = std::make_shared<const T>(Env);
      Source = Env.Pixels;
      SourceWidth = Env.Width;
      SourceHeight = Env.Height;
    }
    return Value;
  }

 private:
  mutable std::mutex Mutex;
  mutable std::weak_ptr<const std::vector<FLinearColor>> Source;
  mutable int32 SourceWidth = 0, SourceHeight = 0;
  mutable std::shared_ptr<const T> Value;
};

}  // namespace kelvo::renderer
