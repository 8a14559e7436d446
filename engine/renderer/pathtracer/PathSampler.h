#pragma once
// The sample values of one pixel sample: an Owen-scrambled Sobol sequence
// with a shuffled index per pixel (after Burley, "Practical Hash-based Owen
// Scrambling", 2020). Dimensions are taken in pairs, each pair the first two
// Sobol dimensions (a (0,2)-sequence) with its own index shuffle and
// scrambles, so a pair that starts at an even dimension is stratified in 2D
// at every power of two of samples. Everything is
// hashed from the pixel, the sample index, the seed and the dimension, so
// an image does not depend on how pixels were shared out among threads.
// Both values of a pair are made at once: dimension 0 of the Sobol net is
// the bit reversal of the index and dimension 1 four byte-table lookups, so
// drawing a sample costs a few hashes instead of a loop over 32 index bits.

#include <cstdint>

namespace kelvo::renderer::pathtracer {

class FPathSampler {
 public:
  FPathSampler(uint32_t PixelIndex, uint32_t SampleIndex, uint32_t Seed) noexcept;

  // The next dimension's value, uniform in [0, 1).
  float NextFloat() noexcept;
  // Continue from dimension Dimension (paths lay their bounces out at fixed
  // dimensions, so that a sample's n-th bounce always uses the same ones).
  void SetDimension(uint32_t InDimension) noexcept { Dimension = InDimension; }
  uint32_t GetDimension() const noexcept { return Dimension; }

  // The raw 32-bit value of dimension D (0..3) of Sobol point Index
  // (the pairs use 0 and 1).
  static uint32_t Sobol(uint32_t Index, uint32_t D) noexcept;
  // Owen scrambling of the bits of X, most significant first, by Seed.
  static uint32_t NestedUniformScramble(uint32_t X, uint32_t Seed) noexcept;

 private:
  uint32_t PixelSeed;
  uint32_t ReversedSample;  // the sample index, bits reversed
  uint32_t Dimension = 0;
  uint32_t Group = ~0u;
  uint32_t PairSecond = 0;  // the second value of Group's pair, already scrambled
};

}  // namespace kelvo::renderer::pathtracer
