/*
 * Holds the latest shadow casters under a caller's key and provides a 64-bit hash of bytes.
 */
#include "engine/renderer/raster/ShadowCache.h"

#include <cstring>

namespace kelvo::renderer {

std::shared_ptr<const FShadowCasters> FShadowCasterCache::Get(uint64 Key,
                                                              const std::function<FShadowCasters()>& Build) const {
  std::lock_guard Lock(Mutex);
  if (!Cached || CachedKey != Key) {
    // Build runs under the lock, so simultaneous callers with one key build once. Holders of the
    // previous casters keep them alive.
    Cached = std::make_shared<const FShadowCasters>(Build());
    CachedKey = Key;
  }
  return Cached;
}

uint64 HashBytes(std::span<const uint8> Bytes, uint64 Seed) {
  constexpr uint64 K = 0x9E3779B97F4A7C15ull;
  uint64 H = Seed ^ (uint64(Bytes.size()) * K);
  auto Mix = [&H](uint64 W) {
    H ^= W * 0xBF58476D1CE4E5B9ull;
    H = (H << 27 | H >> 37) * K;
  };
  size_t I = 0;
  for (; I + 8 <= Bytes.size(); I += 8) {
    uint64 W;
    std::memcpy(&W, Bytes.data() + I, 8);
    Mix(W);
  }
  // The last 0 to 7 bytes are padded with zeros; the size mixed in at the start tells padding from
  // data.
  uint64 Tail = 0;
  if (I < Bytes.size()) std::memcpy(&Tail, Bytes.data() + I, Bytes.size() - I);
  Mix(Tail);
  H ^= H >> 31;
  H *= 0x94D049BB133111EBull;
  return H ^ (H >> 29);
}

}  // namespace kelvo::renderer
