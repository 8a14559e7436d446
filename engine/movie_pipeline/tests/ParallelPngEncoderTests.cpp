/*
 * Encodes generated pixels to PNG, decodes them with the engine's own decoder and compares every
 * channel, then checks that malformed input is refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/image/ImageDecoder.h"
#include "engine/movie_pipeline/ParallelPngEncoder.h"

namespace {

// Gives each pixel and channel a repeatable byte, so the check can compute it again. For I = 8, C
// = 1: 296 + 61 + 13 + 11 = 381, and the low byte is 125.
uint8 Channel(int32 I, int32 C) { return static_cast<uint8>((I * 37 + C * 61 + (I / 7) * 13 + 11) & 0xFF); }

// Sizes of one band, of several with a short last one, and of odd widths.
TEST(ParallelPngEncoder, RoundTripsThroughTheDecoderInEveryLayout) {
  struct FCase {
    EPngPixelLayout Layout;
    int32 Channels, Bytes, W, H;
  };
  const FCase Cases[] = {{EPngPixelLayout::RGBA8, 4, 1, 5, 3},
                         {EPngPixelLayout::RGBA8, 4, 1, 37, 101},
                         {EPngPixelLayout::RGB8, 3, 1, 64, 64},
                         {EPngPixelLayout::RGBA16, 4, 2, 9, 70},
                         {EPngPixelLayout::RGB16, 3, 2, 3, 33}};
  for (const FCase& C : Cases) {
    std::vector<uint8> Pixels;
    // With equal high and low bytes, a 16-bit sample comes back as the same 8-bit value.
    for (int32 I = 0; I < C.W * C.H; ++I)
      for (int32 Ch = 0; Ch < C.Channels; ++Ch)
        for (int32 B = 0; B < C.Bytes; ++B) Pixels.push_back(Channel(I, Ch));  // 16-bit: high byte = low byte
    FString Error;
    const TOptional<std::vector<uint8>> Png =
        kelvo::movie_pipeline::EncodePngInParallel({C.W, C.H, C.Layout, Pixels}, &Error);
    ASSERT_TRUE(Png.has_value()) << Error;
    const TOptional<FDecodedImage> Decoded = FImageDecoder::Decode(*Png, &Error);
    ASSERT_TRUE(Decoded.has_value()) << Error << " " << C.W << "x" << C.H;
    ASSERT_EQ(Decoded->Width, C.W);
    ASSERT_EQ(Decoded->Height, C.H);
    // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
    for (int32 I = 0; I < C.W * C.H; ++I) {
      const uint8* Bgra = &Decoded->BGRA[std::size_t(I) * 4];
      ASSERT_EQ(Bgra[2], Channel(I, 0)) << C.W << "x" << C.H << " at " << I;
      ASSERT_EQ(Bgra[1], Channel(I, 1)) << I;
      ASSERT_EQ(Bgra[0], Channel(I, 2)) << I;
      // Layouts without alpha have to decode as opaque.
      ASSERT_EQ(Bgra[3], C.Channels == 4 ? Channel(I, 3) : 255) << I;
    }
  }
}

TEST(ParallelPngEncoder, RefusesABufferOfTheWrongSizeOrAnEmptyImage) {
  const std::vector<uint8> Bytes(12);
  FString Error;
  // 2x2 RGBA8 needs 16 bytes and only 12 are given.
  EXPECT_FALSE(kelvo::movie_pipeline::EncodePngInParallel({2, 2, EPngPixelLayout::RGBA8, Bytes}, &Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(kelvo::movie_pipeline::EncodePngInParallel({0, 3, EPngPixelLayout::RGBA8, {}}, &Error));
}

}  // namespace
