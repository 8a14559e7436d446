#pragma once
// The shadow casters of a frame, kept while the next frames have the same
// ones: a job renders many samples of one still scene, and the BVH over a
// million triangles costs more to build than to keep.

#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "engine/renderer/raster/ShadowBVH.h"

namespace kelvo::renderer {

struct FShadowCasters {
  FShadowBVH BVH;  // its mesh indices are the scene's
};

class FShadowCasterCache {
 public:
  // The casters last built for this key, or Build's result (then kept).
  std::shared_ptr<const FShadowCasters> Get(uint64 Key, const std::function<FShadowCasters()>& Build) const;

 private:
  mutable std::mutex Mutex;
  mutable uint64 CachedKey = 0;
  mutable std::shared_ptr<const FShadowCasters> Cached;
};

// A 64-bit fingerprint of bytes, continuing from Seed.
uint64 HashBytes(std::span<const uint8> Bytes, uint64 Seed);

}  // namespace kelvo::renderer
