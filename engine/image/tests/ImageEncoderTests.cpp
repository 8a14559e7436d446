/*
 * Encodes small generated images as PNG and decodes them again, so the encoder is checked through
 * the project's own decoder and needs no stored files. The input is RGB or RGBA while the decoder
 * returns BGRA, so the comparisons swap red and blue. The last test passes views that must be
 * refused with an error message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/image/ImageDecoder.h"
#include "engine/image/ImageEncoder.h"

namespace {

// Pixel i of a w x h test image: every channel different per pixel.
uint8 Channel(int32 i, int32 c) { return static_cast<uint8>((i * 37 + c * 61 + 11) & 0xFF); }

TEST(ImageEncoder, EightBitPngRoundTripsThroughTheDecoder) {
  struct FCase {
    EPngPixelLayout Layout;
    int32 Channels;
  } const cases[] = {{EPngPixelLayout::RGBA8, 4}, {EPngPixelLayout::RGB8, 3}};
  const int32 w = 5, h = 3;  // odd sizes catch row-stride mistakes
  for (const FCase& c : cases) {
    std::vector<uint8> pixels;
    for (int32 i = 0; i < w * h; ++i)
      for (int32 ch = 0; ch < c.Channels; ++ch) pixels.push_back(Channel(i, ch));
    FString error;
    TOptional<std::vector<uint8>> png = FImageEncoder::EncodePNG({w, h, c.Layout, pixels}, &error);
    ASSERT_TRUE(png.has_value()) << error;
    EXPECT_EQ(FImageDecoder::DetectFormat(*png), EImageFormat::PNG);
    TOptional<FDecodedImage> decoded = FImageDecoder::Decode(*png, &error);
    ASSERT_TRUE(decoded.has_value()) << error;
    ASSERT_EQ(decoded->Width, w);
    ASSERT_EQ(decoded->Height, h);
    for (int32 i = 0; i < w * h; ++i) {
      const uint8* bgra = &decoded->BGRA[std::size_t(i) * 4];
      EXPECT_EQ(bgra[2], Channel(i, 0)) << i;
      EXPECT_EQ(bgra[1], Channel(i, 1)) << i;
      EXPECT_EQ(bgra[0], Channel(i, 2)) << i;
      // RGB input carries no alpha, so the decoder has to fill in 255.
      EXPECT_EQ(bgra[3], c.Channels == 4 ? Channel(i, 3) : 255) << i;
    }
  }
}

TEST(ImageEncoder, SixteenBitPngKeepsItsHighByteThroughTheDecoder) {
  const int32 w = 3, h = 2;
  std::vector<uint16> samples;
  for (int32 i = 0; i < w * h * 4; ++i) samples.push_back(static_cast<uint16>(i * 2731 + 7));
  // Views the samples as raw bytes in machine order without copying, so samples must outlive the
  // view. PNG stores the high byte first, and a missed swap on a little-endian machine would bring
  // the low byte back as the pixel.
  const std::span<const uint8> bytes(reinterpret_cast<const uint8*>(samples.data()), samples.size() * 2);
  FString error;
  TOptional<std::vector<uint8>> png = FImageEncoder::EncodePNG({w, h, EPngPixelLayout::RGBA16, bytes}, &error);
  ASSERT_TRUE(png.has_value()) << error;
  TOptional<FDecodedImage> decoded = FImageDecoder::Decode(*png, &error);
  ASSERT_TRUE(decoded.has_value()) << error;
  for (int32 i = 0; i < w * h; ++i) {
    const uint8* bgra = &decoded->BGRA[std::size_t(i) * 4];
    // The decoder reduces 16 bits to 8; the most significant byte must survive.
    EXPECT_NEAR(bgra[2], samples[std::size_t(i) * 4 + 0] >> 8, 1) << i;
    // A difference of 1 allows for rounding: 10931 is 42 when shifted but 42.53 when divided by
    // 257, which rounds to 43.
    EXPECT_NEAR(bgra[3], samples[std::size_t(i) * 4 + 3] >> 8, 1) << i;
  }
}

TEST(ImageEncoder, RefusesBadSizesAndBuffers) {
  // 16 bytes fit exactly 2 x 2 RGBA pixels. 3 x 2 needs 24 and 1 x 1 needs 4, so a buffer that is
  // too long is refused as well.
  const std::vector<uint8> pixels(4 * 4, 0);
  struct FCase {
    const char* Name;
    FRawImageView View;
  } const cases[] = {
      {"zero width", {0, 4, EPngPixelLayout::RGBA8, pixels}},
      {"negative height", {2, -2, EPngPixelLayout::RGBA8, pixels}},
      {"short buffer", {3, 2, EPngPixelLayout::RGBA8, pixels}},
      {"long buffer", {1, 1, EPngPixelLayout::RGBA8, pixels}},
      {"too large", {100000, 100000, EPngPixelLayout::RGB8, pixels}},
  };
  for (const FCase& c : cases) {
    FString error;
    EXPECT_FALSE(FImageEncoder::EncodePNG(c.View, &error).has_value()) << c.Name;
    EXPECT_FALSE(error.empty()) << c.Name;
  }
}

}  // namespace
