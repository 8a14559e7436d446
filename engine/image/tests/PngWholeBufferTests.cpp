/*
 * Checks DecodePngWholeBuffer against PNGs generated on the spot, with FImageDecoder::Decode run
 * on the same bytes. The first test sweeps sizes, colour types, filters and IDAT splits, and
 * expects the source pixels from both calls. The second feeds layouts and damaged files that the
 * whole-buffer decoder must refuse, then checks whether the general decoder still succeeds or
 * fails with a reason. Damage is made by editing chunks of a good file, and the checksum is
 * recomputed wherever the fault under test lies elsewhere.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/image/ImageDecoder.h"
#include "engine/image/ImageFormats/PngWholeBuffer.h"
#include "engine/image/tests/ImageTestFiles.h"

namespace {

using FBytes = std::vector<uint8>;

struct FWriteOptions {
  int ColorType = PNG_COLOR_TYPE_RGBA;
  int BitDepth = 8;
  int Filters = PNG_ALL_FILTERS;
  bool bInterlaced = false;
  // Small buffers split the image data over many IDAT chunks.
  std::size_t CompressionBuffer = 8192;
  // Adds a tRNS colour key of 5 in each channel, which suits grey and RGB images only.
  bool bTransparency = false;
};

int Channels(int ColorType) {
  switch (ColorType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Noise with some smooth runs, so that every filter has something to predict.
FBytes Samples(uint32 Width, uint32 Height, int ChannelCount) {
  FBytes Out;
  // The fixed seed gives the same samples on every run.
  uint32 State = 12345;
  for (uint32 Y = 0; Y < Height; ++Y)
    for (uint32 X = 0; X < Width; ++X)
      for (int C = 0; C < ChannelCount; ++C) {
        State = State * 1664525u + 1013904223u;
        // In each group of 8 columns the first 4 form a ramp and the rest take the generator's top
        // byte. At X 2, Y 1, C 1 the ramp gives 10 + 3 + 70 = 83.
        Out.push_back(X % 8 < 4 ? uint8(X * 5 + Y * 3 + C * 70) : uint8(State >> 24));
      }
  return Out;
}

FBytes WritePng(uint32 Width, uint32 Height, const FBytes& Rows, const FWriteOptions& Options) {
  kelvo::image::test::FPngSpec Spec;
  Spec.Width = Width;
  Spec.Height = Height;
  Spec.ColorType = Options.ColorType;
  Spec.BitDepth = Options.BitDepth;
  Spec.bInterlaced = Options.bInterlaced;
  Spec.Rows = Rows;
  Spec.Filters = Options.Filters;
  Spec.CompressionBuffer = Options.CompressionBuffer;
  Spec.ColourKey = Options.bTransparency ? 5 : -1;
  return kelvo::image::test::WritePng(Spec);
}

// Expects 8-bit samples. Grey is repeated over three channels and missing alpha becomes 255, so
// RGB 10, 20, 30 turns into 30, 20, 10, 255.
FBytes ExpectedBGRA(const FBytes& Rows, int ChannelCount) {
  FBytes Out;
  for (std::size_t I = 0; I < Rows.size(); I += std::size_t(ChannelCount)) {
    const uint8* P = &Rows[I];
    if (ChannelCount <= 2) {
      Out.insert(Out.end(), {P[0], P[0], P[0], ChannelCount == 2 ? P[1] : uint8(255)});
    } else {
      Out.insert(Out.end(), {P[2], P[1], P[0], ChannelCount == 4 ? P[3] : uint8(255)});
    }
  }
  return Out;
}

uint32 ReadBE32(const uint8* P) {
  // Widening before the shift matters: a byte of 0x80 or more, promoted to int, would not fit when
  // shifted by 24.
  return (uint32(P[0]) << 24) | (uint32(P[1]) << 16) | (uint32(P[2]) << 8) | uint32(P[3]);
}
void PutBE32(uint8* P, uint32 V) {
  P[0] = uint8(V >> 24);
  P[1] = uint8(V >> 16);
  P[2] = uint8(V >> 8);
  P[3] = uint8(V);
}

// Offset of the first chunk of the given type (its length field).
std::size_t FindChunk(const FBytes& Png, const char* Type) {
  // Starts after the 8-byte signature. Each step skips the data plus 12 bytes of length, type and
  // CRC.
  for (std::size_t Pos = 8; Pos + 12 <= Png.size(); Pos += ReadBE32(&Png[Pos]) + 12)
    if (std::memcmp(&Png[Pos + 4], Type, 4) == 0) return Pos;
  throw std::runtime_error(std::string("no chunk ") + Type);
}

// Reads the length field to find the CRC, so that field must be right and room for the CRC must
// exist. For an IHDR of 13 bytes it hashes 17 bytes from Chunk + 4 and stores the result at Chunk
// + 21.
void FixCrc(FBytes& Png, std::size_t Chunk) {
  const uint32 Length = ReadBE32(&Png[Chunk]);
  PutBE32(&Png[Chunk + 8 + Length], libdeflate_crc32(0, &Png[Chunk + 4], Length + 4));
}

TEST(PngWholeBufferTest, EveryFilterAndLayoutDecodesToTheSourcePixels) {
  // The pixels are unfiltered inside the buffer they end in, so narrow and
  // flat images (a column, a row) matter as much as wide ones.
  const struct { uint32 Width, Height; } Sizes[] = {{37, 23}, {1, 6}, {6, 1}, {2, 2}};
  const struct {
    const char* Name;
    int Filters;
  } Filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                 {"avg", PNG_FILTER_AVG},   {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};
  for (const auto [Width, Height] : Sizes)
    for (const int ColorType :
         {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA}) {
      // Made once per size and colour type, so all filters and buffer sizes must reproduce the
      // same pixels.
      const FBytes Rows = Samples(Width, Height, Channels(ColorType));
      for (const auto& Filter : Filters) {
        // The largest image has at most 3427 filtered bytes and fits one IDAT at 8192; at 64 it is
        // spread over several, which the decoder must join.
        for (const std::size_t Buffer : {std::size_t(8192), std::size_t(64)}) {
          SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height) + " " + Filter.Name + " colour type " +
                       std::to_string(ColorType) + " IDAT buffer " + std::to_string(Buffer));
          FWriteOptions Options;
          Options.ColorType = ColorType;
          Options.Filters = Filter.Filters;
          Options.CompressionBuffer = Buffer;
          const FBytes Png = WritePng(Width, Height, Rows, Options);
          FDecodedImage Image;
          ASSERT_TRUE(kelvo::image::DecodePngWholeBuffer(Png, Image));
          EXPECT_EQ(Image.Width, int32(Width));
          EXPECT_EQ(Image.Height, int32(Height));
          EXPECT_EQ(Image.BGRA, ExpectedBGRA(Rows, Channels(ColorType)));
          // What the importer calls gives the same pixels.
          const TOptional<FDecodedImage> Decoded = FImageDecoder::Decode(Png);
          ASSERT_TRUE(Decoded.has_value());
          EXPECT_EQ(Decoded->BGRA, Image.BGRA);
        }
      }
    }
}

TEST(PngWholeBufferTest, OtherLayoutsAndDamagedFilesAreLeftToLibpng) {
  const uint32 Width = 16, Height = 9;
  const FBytes Rgba = Samples(Width, Height, 4);
  const FBytes Good = WritePng(Width, Height, Rgba, {});
  FWriteOptions Interlaced;
  Interlaced.bInterlaced = true;
  FWriteOptions Wide;
  Wide.BitDepth = 16;
  FWriteOptions Keyed;
  Keyed.ColorType = PNG_COLOR_TYPE_RGB;
  Keyed.bTransparency = true;

  FBytes BadCrc = Good;
  // Length and type take 8 bytes, so + 9 is the second data byte. FixCrc is left out on purpose,
  // so the stored checksum no longer matches.
  BadCrc[FindChunk(BadCrc, "IDAT") + 9] ^= 0x01;
  FBytes NoEnd = Good;
  NoEnd.resize(FindChunk(NoEnd, "IEND"));
  // The header promises one row more than the data holds.
  FBytes Short = Good;
  // Width sits at + 8 and height at + 12 from the length field. The CRC is then renewed, so the
  // missing row is the fault rather than the checksum.
  PutBE32(&Short[FindChunk(Short, "IHDR") + 12], Height + 1);
  FixCrc(Short, FindChunk(Short, "IHDR"));
  // A filter type past Paeth on the first row.
  FBytes BadFilter = WritePng(Width, Height, Rgba, [] {
    FWriteOptions O;
    O.Filters = PNG_FILTER_NONE;
    return O;
  }());
  {
    const std::size_t Idat = FindChunk(BadFilter, "IDAT");
    const uint32 Length = ReadBE32(&BadFilter[Idat]);
    // Each row is a filter byte plus 64 sample bytes, 65 * 9 = 585 in all. That is far below the
    // 8192 buffer, so the single IDAT holds the whole zlib stream.
    FBytes Inflated(std::size_t(Width * 4 + 1) * Height);
    libdeflate_decompressor* D = libdeflate_alloc_decompressor();
    // With a null actual-size pointer, libdeflate succeeds only if the output fills the buffer
    // exactly, which also confirms the size worked out above.
    ASSERT_EQ(libdeflate_zlib_decompress(D, &BadFilter[Idat + 8], Length, Inflated.data(), Inflated.size(), nullptr),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(D);
    // The first byte of a row is its filter type; valid ones run from 0 to 4.
    Inflated[0] = 9;
    libdeflate_compressor* Z = libdeflate_alloc_compressor(6);
    // Sized to the worst case so that compression cannot run out of room, then cut to the size
    // really used.
    FBytes Deflated(libdeflate_zlib_compress_bound(Z, Inflated.size()));
    Deflated.resize(libdeflate_zlib_compress(Z, Inflated.data(), Inflated.size(), Deflated.data(), Deflated.size()));
    libdeflate_free_compressor(Z);
    FBytes Rebuilt(BadFilter.begin(), BadFilter.begin() + std::ptrdiff_t(Idat));
    Rebuilt.resize(Rebuilt.size() + 8);
    // The recompressed data may differ in length, and FixCrc relies on this field.
    PutBE32(&Rebuilt[Idat], uint32(Deflated.size()));
    std::memcpy(&Rebuilt[Idat + 4], "IDAT", 4);
    Rebuilt.insert(Rebuilt.end(), Deflated.begin(), Deflated.end());
    Rebuilt.resize(Rebuilt.size() + 4);
    FixCrc(Rebuilt, Idat);
    // Length is still the old data size, so this resumes just past the original IDAT and its CRC.
    Rebuilt.insert(Rebuilt.end(), BadFilter.begin() + std::ptrdiff_t(Idat + 12 + Length), BadFilter.end());
    BadFilter = Rebuilt;
  }

  // bLibpngDecodes is the result expected of FImageDecoder::Decode. The 16-bit case asks Samples
  // for 8 channels to get two bytes for each of its 4, or 128 bytes a row.
  const struct {
    const char* Name;
    FBytes Png;
    bool bLibpngDecodes;
  } Cases[] = {
      {"interlaced", WritePng(Width, Height, Samples(Width, Height, 4), Interlaced), true},
      {"16 bits", WritePng(Width, Height, Samples(Width, Height, 8), Wide), true},
      {"colour key transparency", WritePng(Width, Height, Samples(Width, Height, 3), Keyed), true},
      {"damaged image data checksum", BadCrc, false},
      {"no end chunk", NoEnd, false},
      {"less image data than the header's size", Short, false},
      {"unknown filter type", BadFilter, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FDecodedImage Image;
    EXPECT_FALSE(kelvo::image::DecodePngWholeBuffer(Case.Png, Image));
    // A refusal must not leave partly decoded pixels behind.
    EXPECT_TRUE(Image.BGRA.empty());
    FString Error;
    const TOptional<FDecodedImage> Decoded = FImageDecoder::Decode(Case.Png, &Error);
    EXPECT_EQ(Decoded.has_value(), Case.bLibpngDecodes) << Error;
    if (!Case.bLibpngDecodes) {
      EXPECT_FALSE(Error.empty());
    }
  }
}

}  // namespace
