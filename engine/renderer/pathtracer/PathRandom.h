#pragma once
// The random sequence of one pixel sample. It is seeded from the pixel, the
// sample index and the job's seed alone, so an image does not depend on how
// the pixels were shared out among threads.

#include <cstdint>

namespace kelvo::renderer::pathtracer {

// PCG32 (XSH-RR output, 64-bit LCG state).
class FPathRandom {
 public:
  FPathRandom(uint32_t PixelIndex, uint32_t SampleIndex, uint32_t Seed) noexcept {
    const uint64_t Key = (uint64_t(PixelIndex) << 32) | SampleIndex;
    State = 0;
    Increment = (Mix(Key ^ (uint64_t(Seed) * 0x9E3779B97F4A7C15ull)) << 1) | 1u;
    NextUInt();
    State += Mix(Key + Seed);
    NextUInt();
  }

  uint32_t NextUInt() noexcept {
    const uint64_t Old = State;
    State = Old * 6364136223846793005ull + Increment;
    const uint32_t XorShifted = uint32_t(((Old >> 18u) ^ Old) >> 27u);
    const uint32_t Rot = uint32_t(Old >> 59u);
    return (XorShifted >> Rot) | (XorShifted << ((32u - Rot) & 31u));
  }

  // Uniform in [0, 1).
  float NextFloat() noexcept { return float(NextUInt() >> 8) * (1.0f / 16777216.0f); }

 private:
  // SplitMix64 finaliser: neighbouring keys get unrelated streams.
  static uint64_t Mix(uint64_t X) noexcept {
    X += 0x9E3779B97F4A7C15ull;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
    return X ^ (X >> 31);
  }

  uint64_t State = 0;
  uint64_t Increment = 1;
};

}  // namespace kelvo::renderer::pathtracer
