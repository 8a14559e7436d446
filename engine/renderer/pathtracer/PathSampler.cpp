#include "engine/renderer/pathtracer/PathSampler.h"

#include <array>

namespace kelvo::renderer::pathtracer {
namespace {

// Direction numbers of the first four Sobol dimensions (Joe and Kuo's
// primitive polynomials and initial numbers), bit 31 first.
struct FSobolMatrices {
  std::array<std::array<uint32_t, 32>, 4> V{};

  constexpr FSobolMatrices() {
    for (uint32_t K = 0; K < 32; ++K) V[0][K] = 1u << (31 - K);
    struct FPoly {
      uint32_t S, A;
      uint32_t M[3];
    };
    constexpr FPoly Polys[3] = {{1, 0, {1, 0, 0}}, {2, 1, {1, 3, 0}}, {3, 1, {1, 3, 1}}};
    for (uint32_t D = 1; D < 4; ++D) {
      const FPoly& P = Polys[D - 1];
      auto& Dir = V[D];
      for (uint32_t K = 0; K < 32; ++K) {
        if (K < P.S) {
          Dir[K] = P.M[K] << (31 - K);
          continue;
        }
        uint32_t Value = Dir[K - P.S] ^ (Dir[K - P.S] >> P.S);
        for (uint32_t J = 1; J < P.S; ++J)
          if ((P.A >> (P.S - 1 - J)) & 1u) Value ^= Dir[K - J];
        Dir[K] = Value;
      }
    }
  }
};

constexpr FSobolMatrices Matrices;

constexpr uint32_t ReverseBits(uint32_t X) noexcept {
  X = ((X >> 1) & 0x55555555u) | ((X & 0x55555555u) << 1);
  X = ((X >> 2) & 0x33333333u) | ((X & 0x33333333u) << 2);
  X = ((X >> 4) & 0x0F0F0F0Fu) | ((X & 0x0F0F0F0Fu) << 4);
  X = ((X >> 8) & 0x00FF00FFu) | ((X & 0x00FF00FFu) << 8);
  return (X >> 16) | (X << 16);
}

// A permutation whose every bit depends only on the bits below it.
constexpr uint32_t LaineKarrasPermutation(uint32_t X, uint32_t Seed) noexcept {
  X += Seed;
  X ^= X * 0x6c50b47cu;
  X ^= X * 0xb82f1e52u;
  X ^= X * 0xc7afe638u;
  X ^= X * 0x8d22f6e6u;
  return X;
}

constexpr uint32_t Hash(uint32_t X) noexcept {
  X ^= X >> 16;
  X *= 0x21f0aaadu;
  X ^= X >> 15;
  X *= 0xd35a2d97u;
  X ^= X >> 15;
  return X;
}

constexpr uint32_t HashCombine(uint32_t Seed, uint32_t V) noexcept {
  return Seed ^ (V + 0x9e3779b9u + (Seed << 6) + (Seed >> 2));
}

}  // namespace

uint32_t FPathSampler::Sobol(uint32_t Index, uint32_t D) noexcept {
  const auto& Dir = Matrices.V[D & 3u];
  uint32_t X = 0;
  for (uint32_t Bit = 0; Index != 0; Index >>= 1, ++Bit)
    if (Index & 1u) X ^= Dir[Bit];
  return X;
}

uint32_t FPathSampler::NestedUniformScramble(uint32_t X, uint32_t Seed) noexcept {
  return ReverseBits(LaineKarrasPermutation(ReverseBits(X), Seed));
}

FPathSampler::FPathSampler(uint32_t PixelIndex, uint32_t InSampleIndex, uint32_t Seed) noexcept
    : PixelSeed(Hash(HashCombine(Hash(PixelIndex), Seed))), SampleIndex(InSampleIndex) {}

float FPathSampler::NextFloat() noexcept {
  const uint32_t D = Dimension++;
  const uint32_t G = D >> 1;
  if (G != Group) {
    Group = G;
    // Shuffling the index keeps each pixel's points a (0,2)-sequence while
    // decorrelating pixels and pairs.
    ShuffledIndex = NestedUniformScramble(SampleIndex, Hash(HashCombine(PixelSeed, G)));
  }
  const uint32_t Value =
      NestedUniformScramble(Sobol(ShuffledIndex, D & 1u), Hash(HashCombine(PixelSeed ^ 0xa511e9b3u, D)));
  // The top 24 bits, so that the float is below 1.
  return float(Value >> 8) * (1.0f / 16777216.0f);
}

}  // namespace kelvo::renderer::pathtracer
