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

// Dimension 1 of the point of each byte of the index, bit-reversed as the
// scramble wants it, one table per byte.
struct FSobolByteTables {
  std::array<std::array<uint32_t, 256>, 4> T{};

  constexpr FSobolByteTables() {
    for (uint32_t Byte = 0; Byte < 4; ++Byte)
      for (uint32_t V = 0; V < 256; ++V) {
        uint32_t X = 0;
        for (uint32_t Bit = 0; Bit < 8; ++Bit)
          if ((V >> Bit) & 1u) X ^= Matrices.V[1][Byte * 8 + Bit];
        T[Byte][V] = ReverseBits(X);
      }
  }
};

constexpr FSobolByteTables SobolDimension1;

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
    : PixelSeed(Hash(HashCombine(Hash(PixelIndex), Seed))), ReversedSample(ReverseBits(InSampleIndex)) {}

float FPathSampler::NextFloat() noexcept {
  const uint32_t D = Dimension++;
  const uint32_t G = D >> 1;
  uint32_t Value;
  if (G == Group && (D & 1u)) {
    Value = PairSecond;
  } else {
    // Shuffling the index keeps each pixel's points a (0,2)-sequence while
    // decorrelating pixels and pairs. Dimension 0 of the shuffled point is
    // the reversed index, so its scramble needs no second reversal.
    const uint32_t Index = ReverseBits(LaineKarrasPermutation(ReversedSample, Hash(HashCombine(PixelSeed, G))));
    const uint32_t ReversedSecond = SobolDimension1.T[0][Index & 0xffu] ^ SobolDimension1.T[1][(Index >> 8) & 0xffu] ^
                                    SobolDimension1.T[2][(Index >> 16) & 0xffu] ^ SobolDimension1.T[3][Index >> 24];
    const uint32_t ScrambleSeed = PixelSeed ^ 0xa511e9b3u;
    const uint32_t First = ReverseBits(LaineKarrasPermutation(Index, Hash(HashCombine(ScrambleSeed, 2u * G))));
    Group = G;
    PairSecond = ReverseBits(LaineKarrasPermutation(ReversedSecond, Hash(HashCombine(ScrambleSeed, 2u * G + 1u))));
    Value = (D & 1u) ? PairSecond : First;
  }
  // The top 24 bits, so that the float is below 1.
  return float(Value >> 8) * (1.0f / 16777216.0f);
}

}  // namespace kelvo::renderer::pathtracer
