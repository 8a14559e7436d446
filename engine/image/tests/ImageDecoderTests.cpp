/*
 * Checks the image decoder against small files built in memory, comparing the decoded pixels byte
 * by byte, or within a tolerance for JPEG. PNG, JPEG and EXR files come from the shared test
 * writers, while BMP and Radiance files are put together by the builders here. The expected 8-bit
 * pixels are BGRA with the top row first; the HDR and EXR tests also check the linear RGBA floats.
 * The last group takes valid samples and cuts, corrupts or patches them, so those tests depend on
 * the samples decoding when whole.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/image/ImageDecoder.h"
#include "engine/image/tests/ImageTestFiles.h"

namespace {

using kelvo::image::test::FBytes;
using kelvo::image::test::PutU16;
using kelvo::image::test::PutU32;

// A plain literal becomes a string_view that ends at its first zero byte, so data with zeros
// inside needs an explicit length, as the TIFF cases have. The EXR case therefore holds five
// bytes, without its trailing zeros.
FBytes Bytes(std::string_view Text) { return FBytes(Text.begin(), Text.end()); }

// Uses EXPECT because ASSERT cannot return from a function with a value. After a failure the
// caller goes on with an empty image, so a test must ASSERT the size before it indexes the pixels.
FDecodedImage DecodeOrFail(const FBytes& Data) {
  FString Error;
  TOptional<FDecodedImage> Image = FImageDecoder::Decode(Data, &Error);
  EXPECT_TRUE(Image.has_value()) << Error;
  return Image.value_or(FDecodedImage{});
}

// ---- Detection -------------------------------------------------------------

TEST(ImageDecoderTest, DetectsFormatsByTheirFirstBytesOnly) {
  FBytes Bmp = Bytes("BM");
  // 54 bytes are the 14-byte file header and a 40-byte info header, whose own size is stored at
  // offset 14. NotBmp differs in that field alone, which shows that the letters BM are not enough.
  Bmp.resize(54);
  PutU32(Bmp, 14, 40);
  FBytes NotBmp = Bmp;
  PutU32(NotBmp, 14, 7);
  const struct {
    const char* Name;
    FBytes Data;
    EImageFormat Expected;
  } Cases[] = {
      {"png", Bytes("\x89PNG\r\n\x1a\n rest"), EImageFormat::PNG},
      {"jpeg", Bytes("\xff\xd8\xff\xe0"), EImageFormat::JPEG},
      {"exr", Bytes("v/1\x01\x02\0\0\0"), EImageFormat::EXR},
      {"radiance", Bytes("#?RADIANCE\n"), EImageFormat::HDR},
      {"rgbe", Bytes("#?RGBE\n"), EImageFormat::HDR},
      {"bmp", Bmp, EImageFormat::BMP},
      {"bm with a bad header size", NotBmp, EImageFormat::Unknown},
      {"tiff little endian", Bytes(std::string_view("II*\0\x08\0\0\0", 8)), EImageFormat::Unknown},
      {"tiff big endian", Bytes(std::string_view("MM\0*\0\0\0\x08", 8)), EImageFormat::Unknown},
      {"png signature cut short", Bytes("\x89PNG"), EImageFormat::Unknown},
      {"other radiance-like text", Bytes("#?OTHER\n"), EImageFormat::Unknown},
      {"empty", FBytes{}, EImageFormat::Unknown},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(FImageDecoder::DetectFormat(Case.Data), Case.Expected) << Case.Name;
  }
  FString Error;
  // Index 7 is the little-endian TIFF case; a case added or removed above it shifts this index.
  EXPECT_FALSE(FImageDecoder::Decode(Cases[7].Data, &Error).has_value());
  EXPECT_EQ(Error, "unknown image format");
}

// ---- PNG -------------------------------------------------------------------

TEST(ImageDecoderTest, PngVariantsDecodeToBgra) {
  using kelvo::image::test::FPngSpec;
  // Samples under 8 bits are packed from the high bit down: in the 1-bit case 0x40 is 01 then
  // padding, so black then white. In the palette case 0x10 holds indices 0 and 1, and 0xB0 holds 2
  // and 3. The transparency list covers only the first two entries, so 2 and 3 come out opaque.
  // The 16-bit value 0x8080 scales to exactly 0x80.
  const struct {
    const char* Name;
    FPngSpec Spec;
    FBytes Expected;  // 2 x 2 BGRA
  } Cases[] = {
      {"rgb8",
       {2, 2, PNG_COLOR_TYPE_RGB, 8, false, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3}, {}, {}},
       {30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255, 3, 2, 1, 255}},
      {"rgba8",
       {2, 2, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}, {}},
       {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}},
      {"grey8",
       {2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {0, 100, 200, 255}, {}, {}},
       {0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 255, 255, 255, 255}},
      {"grey1 packed",
       {2, 2, PNG_COLOR_TYPE_GRAY, 1, false, {0x40, 0x80}, {}, {}},
       {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"grey alpha8",
       {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {10, 0, 20, 50, 30, 100, 40, 255}, {}, {}},
       {10, 10, 10, 0, 20, 20, 20, 50, 30, 30, 30, 100, 40, 40, 40, 255}},
      {"rgba16 scaled to 8 bits",
       {2,
        2,
        PNG_COLOR_TYPE_RGBA,
        16,
        false,
        {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
         0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {},
        {}},
       {0x80, 0, 255, 255, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 255, 255, 255, 255}},
      {"palette2 with transparency",
       {2, 2, PNG_COLOR_TYPE_PALETTE, 2, false, {0x10, 0xB0}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7}, {255, 64}},
       {0, 0, 255, 255, 0, 255, 0, 64, 255, 0, 0, 255, 7, 8, 9, 255}},
  };
  for (const auto& Case : Cases) {
    const FDecodedImage Image = DecodeOrFail(kelvo::image::test::WritePng(Case.Spec));
    EXPECT_EQ(Image.Width, 2) << Case.Name;
    EXPECT_EQ(Image.Height, 2) << Case.Name;
    EXPECT_EQ(Image.BGRA, Case.Expected) << Case.Name;
    EXPECT_FALSE(Image.HasLinear()) << Case.Name;
  }
}

// A pattern where every pixel differs, so a wrong interlace pass shows.
FBytes Pattern(int Width, int Height, int Components) {
  FBytes Out;
  // At 9 x 7 the part X * 20 + Y * 7 is at most 202 and differs for each pixel. Adding the
  // component may wrap in the byte, as 382 becomes 126, but two pixels still differ in the same
  // component.
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      for (int C = 0; C < Components; ++C) Out.push_back(uint8(X * 20 + Y * 7 + C * 60));
  return Out;
}

// At 9 x 7 the image is one column wider and one row shorter than the 8 x 8 interlace grid, so the
// passes have uneven sizes.
TEST(ImageDecoderTest, InterlacedPngMatchesTheSamePixelsNonInterlaced) {
  kelvo::image::test::FPngSpec Spec{9, 7, PNG_COLOR_TYPE_RGBA, 8, true, Pattern(9, 7, 4), {}, {}};
  const FDecodedImage Image = DecodeOrFail(kelvo::image::test::WritePng(Spec));
  ASSERT_EQ(Image.BGRA.size(), size_t(9 * 7 * 4));
  // Both buffers hold four bytes per pixel without row padding, so one offset serves both and only
  // red and blue change places.
  for (size_t i = 0; i < Image.BGRA.size(); i += 4) {
    const uint8* Source = &Spec.Rows[i];
    const uint8 Expected[4] = {Source[2], Source[1], Source[0], Source[3]};
    ASSERT_EQ(std::memcmp(&Image.BGRA[i], Expected, 4), 0) << "pixel " << i / 4;
  }
}

// ---- JPEG ------------------------------------------------------------------

TEST(ImageDecoderTest, JpegDecodesColourAndGreyToBgra) {
  const struct {
    const char* Name;
    int Components;
    FBytes Sample;
    FBytes ExpectedBgra;
  } Cases[] = {
      {"colour", 3, {200, 100, 50}, {50, 100, 200, 255}},
      {"grey", 1, {128}, {128, 128, 128, 255}},
      // Inverted (Adobe) CMYK: each ink value times K.
      {"cmyk", 4, {255, 128, 0, 255}, {0, 128, 255, 255}},
  };
  for (const auto& Case : Cases) {
    FBytes Samples;
    // One flat colour fills the image, so the lossy compression has no edges to blur and a
    // difference of 3 is enough for rounding.
    for (int i = 0; i < 16 * 8; ++i) Samples.insert(Samples.end(), Case.Sample.begin(), Case.Sample.end());
    const FDecodedImage Image = DecodeOrFail(kelvo::image::test::WriteJpeg(16, 8, Case.Components, Samples));
    ASSERT_EQ(Image.Width, 16) << Case.Name;
    ASSERT_EQ(Image.Height, 8) << Case.Name;
    for (size_t i = 0; i < Image.BGRA.size(); ++i) {
      ASSERT_NEAR(int(Image.BGRA[i]), int(Case.ExpectedBgra[i % 4]), 3) << Case.Name << " byte " << i;
    }
  }
}

// ---- BMP -------------------------------------------------------------------

// A bitmap with a 40-byte info header; palette and pixel rows appended as given.
FBytes MakeBmp(int32 Width, int32 Height, int BitCount, uint32 Compression, const FBytes& Extra, const FBytes& Pixels,
               uint32 ColorsUsed = 0) {
  FBytes Out(54, 0);
  Out[0] = 'B';
  Out[1] = 'M';
  PutU32(Out, 2, uint32(54 + Extra.size() + Pixels.size()));
  // The pixels start after the palette or masks: two palette entries take 8 bytes, which gives an
  // offset of 62.
  PutU32(Out, 10, uint32(54 + Extra.size()));
  PutU32(Out, 14, 40);
  PutU32(Out, 18, uint32(Width));
  // A negative height means the rows are stored top first. The cast keeps its bits, so -2 is
  // stored as 0xFFFFFFFE.
  PutU32(Out, 22, uint32(Height));
  PutU16(Out, 26, 1);
  PutU16(Out, 28, uint32(BitCount));
  PutU32(Out, 30, Compression);
  // By the format's rule, zero means a full palette for the bit depth, so a file with a shorter
  // palette must pass its count, as the 8-bit case does with 2.
  PutU32(Out, 46, ColorsUsed);
  Out.insert(Out.end(), Extra.begin(), Extra.end());
  Out.insert(Out.end(), Pixels.begin(), Pixels.end());
  return Out;
}

// The two top-down 32-bit cases differ in alpha: stored values are kept, but alpha that is zero
// throughout counts as unused and becomes 255. In the palette case each row is two indices padded
// to four bytes, and the second stored row, 1 and 1, comes out on top.
TEST(ImageDecoderTest, BmpVariantsDecodeTopRowFirst) {
  const struct {
    const char* Name;
    FBytes File;
    FBytes Expected;  // 2 x 2 BGRA, top row first
  } Cases[] = {
      // Bottom-up: the first stored row is the bottom one. Rows padded to 8 bytes.
      {"24-bit bottom-up",
       MakeBmp(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
       {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
      {"32-bit top-down with alpha",
       MakeBmp(2, -2, 32, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"32-bit with unused alpha is opaque",
       MakeBmp(2, -2, 32, 0, {}, {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 0}),
       {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255, 13, 14, 15, 255}},
      {"8-bit palette",
       MakeBmp(2, 2, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, {0, 1, 0, 0, 1, 1, 0, 0}, 2),
       {40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 255, 40, 50, 60, 255}},
      // Masks R=0x000000FF, G=0x0000FF00, B=0x00FF0000 (RGBX byte order).
      {"32-bit bitfields",
       MakeBmp(2, -1, 32, 3, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, {1, 2, 3, 0, 4, 5, 6, 0}),
       {3, 2, 1, 255, 6, 5, 4, 255}},
  };
  for (const auto& Case : Cases) {
    const FDecodedImage Image = DecodeOrFail(Case.File);
    // Height is not compared, as the bitfields case has a single row; a wrong row count still
    // shows in the length of BGRA.
    EXPECT_EQ(Image.Width, 2) << Case.Name;
    EXPECT_EQ(Image.BGRA, Case.Expected) << Case.Name;
  }
}

// ---- Radiance HDR ----------------------------------------------------------

// Header for a W x H image; scanlines appended by the caller.
FBytes HdrHeader(std::string_view Magic, int Width, int Height) {
  // The blank line ends the header, and the size line after it gives the height before the width,
  // the reverse of the parameters.
  return Bytes(std::string(Magic) + "\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y " + std::to_string(Height) + " +X " +
               std::to_string(Width) + "\n");
}

// One run-length scanline of 8 pixels: red as literals, green and blue as one run each, E as a run.
FBytes RleScanline(const uint8 (&Red)[8], uint8 Green, uint8 Blue, uint8 Exponent) {
  // The bytes 2, 2 mark a run-length scanline, and 0, 8 give its width with the high byte first.
  // The last 8 counts the red literals that follow.
  FBytes Out = {2, 2, 0, 8, 8};
  Out.insert(Out.end(), Red, Red + 8);
  for (uint8 Value : {Green, Blue, Exponent}) {
    // A count above 128 is a run of count minus 128 pixels, so 136 repeats the next byte 8 times.
    // The whole scanline takes 5 + 8 + 6 = 19 bytes instead of 32.
    Out.push_back(128 + 8);
    Out.push_back(Value);
  }
  return Out;
}

TEST(ImageDecoderTest, HdrFlatAndRunLengthScanlinesGiveLinearAndClampedBgra) {
  // Exponent 129 scales a mantissa of 128 to 1.0.
  FBytes Flat = HdrHeader("#?RADIANCE", 2, 1);
  // Two flat pixels of red, green, blue and a shared exponent. The second has exponent 130, a
  // scale of 2^(130 - 136) = 1/64, so its red is 255/64, about 3.98, which stays in the linear
  // values and clamps to 255 in BGRA.
  for (uint8 B : {128, 64, 32, 129, 255, 0, 0, 130}) Flat.push_back(B);
  const FDecodedImage FlatImage = DecodeOrFail(Flat);
  ASSERT_EQ(FlatImage.LinearRGBA.size(), size_t(8));
  EXPECT_FLOAT_EQ(FlatImage.LinearRGBA[0], 1.0f);
  EXPECT_FLOAT_EQ(FlatImage.LinearRGBA[1], 0.5f);
  EXPECT_FLOAT_EQ(FlatImage.LinearRGBA[2], 0.25f);
  EXPECT_FLOAT_EQ(FlatImage.LinearRGBA[3], 1.0f);
  EXPECT_FLOAT_EQ(FlatImage.LinearRGBA[4], 255.0f / 64.0f);
  // Linear, no sRGB curve: 0.25 -> 64, 0.5 -> 128; above 1 clamps.
  EXPECT_EQ(FlatImage.BGRA, (FBytes{64, 128, 255, 255, 0, 0, 255, 255}));

  // Eight pixels is the least width at which Radiance files use the run-length form; the two-pixel
  // image above has to be flat.
  const uint8 Red[8] = {0, 16, 32, 64, 96, 128, 192, 255};
  FBytes Rle = HdrHeader("#?RGBE", 8, 2);
  for (int Row = 0; Row < 2; ++Row) {
    // Exponent 128 scales by 1/256, so green 64 gives 0.25 and blue 128 gives 0.5. Green is 0 in
    // the second row, so a row read twice or out of place would show.
    const FBytes Line = RleScanline(Red, uint8(Row == 0 ? 64 : 0), 128, 128);
    Rle.insert(Rle.end(), Line.begin(), Line.end());
  }
  const FDecodedImage RleImage = DecodeOrFail(Rle);
  ASSERT_EQ(RleImage.Width, 8);
  ASSERT_EQ(RleImage.Height, 2);
  for (int X = 0; X < 8; ++X) {
    EXPECT_FLOAT_EQ(RleImage.LinearRGBA[size_t(X) * 4], Red[X] / 256.0f) << X;
    EXPECT_FLOAT_EQ(RleImage.LinearRGBA[size_t(X) * 4 + 1], 0.25f) << X;
    EXPECT_FLOAT_EQ(RleImage.LinearRGBA[size_t(X) * 4 + 2], 0.5f) << X;
    EXPECT_FLOAT_EQ(RleImage.LinearRGBA[(8 + size_t(X)) * 4 + 1], 0.0f) << X;
  }
  EXPECT_EQ(RleImage.BGRA[0], 128);          // blue 0.5
  EXPECT_EQ(RleImage.BGRA[7 * 4 + 2], 254);  // red 255/256 of full scale
}

TEST(ImageDecoderTest, HdrRefusesOtherOrientationsAndPixelFormats) {
  for (std::string_view Header : {"#?RADIANCE\n\n+Y 1 +X 1\n", "#?RADIANCE\n\n-Y 1 -X 1\n",
                                  "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n"}) {
    FBytes File = Bytes(Header);
    // These four bytes are the one pixel that a 1 x 1 image needs, so the refusal comes from the
    // header and not from missing data.
    File.insert(File.end(), {128, 128, 128, 128});
    EXPECT_FALSE(FImageDecoder::Decode(File).has_value()) << Header;
  }
}

// A header may claim the largest size there is over a few bytes of runs: the
// file is refused for its missing scanlines, and a whole one of that size,
// made of runs, still decodes.
TEST(ImageDecoderTest, HdrScanlinesAreCheckedBeforeThePixelsAreAllocated) {
  const uint8 Red[8] = {128, 128, 128, 128, 128, 128, 128, 128};
  FBytes Short = HdrHeader("#?RADIANCE", 8, 16384);
  const FBytes Line = RleScanline(Red, 128, 128, 129);
  // Three scanlines of the declared 16384 are present, 57 bytes in all. The error must name the
  // scanline, which shows that the size itself was accepted.
  for (int Row = 0; Row < 3; ++Row) Short.insert(Short.end(), Line.begin(), Line.end());
  FString Error;
  EXPECT_FALSE(FImageDecoder::Decode(Short, &Error).has_value());
  EXPECT_NE(Error.find("HDR scanline"), FString::npos) << Error;

  FBytes Whole = HdrHeader("#?RADIANCE", 8, 4096);
  for (int Row = 0; Row < 4096; ++Row) Whole.insert(Whole.end(), Line.begin(), Line.end());
  const FDecodedImage Image = DecodeOrFail(Whole);
  ASSERT_EQ(Image.Height, 4096);
  // Red of the last pixel in the last row: it is right only if all 4096 scanlines were read in
  // step. A mantissa of 128 with exponent 129 gives 1.0.
  EXPECT_FLOAT_EQ(Image.LinearRGBA[(size_t(4095) * 8 + 7) * 4], 1.0f);
}

// ---- OpenEXR ---------------------------------------------------------------

TEST(ImageDecoderTest, ExrHalfAndFloatChannelsGiveLinearAndClampedBgra) {
  // Each value is exact in half as well as float, so both passes can expect the same results. The
  // values 4.0 and -1.0 lie outside the 8-bit range on purpose: they stay as they are in the
  // linear pixels.
  const std::vector<kelvo::image::test::FExrPixel> Pixels = {
      {1.0f, 0.5f, 0.25f, 1.0f}, {4.0f, 0.0f, -1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.75f, 0.125f, 2.0f, 1.0f}};
  for (bool bFloat : {false, true}) {
    const FDecodedImage Image = DecodeOrFail(kelvo::image::test::WriteExr(2, 2, Pixels, bFloat));
    ASSERT_EQ(Image.Width, 2) << bFloat;
    ASSERT_EQ(Image.Height, 2) << bFloat;
    ASSERT_EQ(Image.LinearRGBA.size(), size_t(16)) << bFloat;
    for (size_t i = 0; i < Pixels.size(); ++i) {
      EXPECT_FLOAT_EQ(Image.LinearRGBA[i * 4 + 0], Pixels[i].R) << bFloat << " pixel " << i;
      EXPECT_FLOAT_EQ(Image.LinearRGBA[i * 4 + 1], Pixels[i].G) << bFloat << " pixel " << i;
      EXPECT_FLOAT_EQ(Image.LinearRGBA[i * 4 + 2], Pixels[i].B) << bFloat << " pixel " << i;
      EXPECT_FLOAT_EQ(Image.LinearRGBA[i * 4 + 3], Pixels[i].A) << bFloat << " pixel " << i;
    }
    // The second pixel's blue of -1 clamps to 0 and its red of 4 to 255, while its alpha of 0.5
    // rounds to 128. In the fourth, green 0.125 x 255 = 31.9 becomes 32 and red 191.25 becomes
    // 191.
    EXPECT_EQ(Image.BGRA, (FBytes{64, 128, 255, 255, 0, 0, 255, 128, 0, 0, 0, 0, 255, 32, 191, 255})) << bFloat;
  }
}

TEST(ImageDecoderTest, ExrDataWindowAwayFromTheOriginIsReadWhole) {
  const std::vector<kelvo::image::test::FExrPixel> Pixels = {{1, 0, 0, 1}, {0, 1, 0, 1},          {0, 0, 1, 1},
                                                             {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}};
  // The last two arguments move the data window off the origin. All six pixels differ, so a reader
  // that took the window's coordinates as offsets into the image would be caught.
  const FDecodedImage Image = DecodeOrFail(kelvo::image::test::WriteExr(3, 2, Pixels, false, -4, 7));
  ASSERT_EQ(Image.Width, 3);
  ASSERT_EQ(Image.Height, 2);
  EXPECT_EQ(Image.BGRA, (FBytes{0,   0,   255, 255, 0,   255, 0,   255, 255, 0, 0, 255,
                                255, 255, 255, 0,   128, 128, 128, 255, 0,   0, 0, 255}));
}

// ---- Failures --------------------------------------------------------------

struct FSampleFile {
  const char* Name;
  FBytes Data;
};

// Small valid files shared by the truncation and corruption tests. Keep a new sample longer than
// 40 bytes, or the cut to 40 removes nothing, and keep it small, since the corruption test decodes
// it once for every third byte.
std::vector<FSampleFile> ValidSamples() {
  std::vector<FSampleFile> Out;
  Out.push_back({"png", kelvo::image::test::WritePng({9, 7, PNG_COLOR_TYPE_RGB, 8, false, Pattern(9, 7, 3), {}, {}})});
  Out.push_back(
      {"interlaced png", kelvo::image::test::WritePng({9, 7, PNG_COLOR_TYPE_RGB, 8, true, Pattern(9, 7, 3), {}, {}})});
  Out.push_back({"jpeg", kelvo::image::test::WriteJpeg(16, 16, 3, Pattern(16, 16, 3))});
  FBytes Bmp24;
  // Each row is two pixels in six bytes, padded to eight.
  for (int Row = 0; Row < 4; ++Row) Bmp24.insert(Bmp24.end(), {1, 2, 3, 4, 5, 6, 0, 0});
  Out.push_back({"bmp", MakeBmp(2, 4, 24, 0, {}, Bmp24)});
  const uint8 Red[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  FBytes Hdr = HdrHeader("#?RADIANCE", 8, 3);
  for (int Row = 0; Row < 3; ++Row) {
    const FBytes Line = RleScanline(Red, 1, 2, 128);
    Hdr.insert(Hdr.end(), Line.begin(), Line.end());
  }
  Out.push_back({"hdr", Hdr});
  std::vector<kelvo::image::test::FExrPixel> ExrPixels(8 * 8, {0.5f, 0.25f, 1.0f, 1.0f});
  Out.push_back({"exr", kelvo::image::test::WriteExr(8, 8, ExrPixels, false)});
  return Out;
}

TEST(ImageDecoderTest, TruncatedFilesFailCleanly) {
  for (const FSampleFile& Sample : ValidSamples()) {
    // The whole file must decode first, or the failures below would prove nothing about the cut.
    ASSERT_TRUE(FImageDecoder::Decode(Sample.Data).has_value()) << Sample.Name;
    // Losing one byte is the hardest cut to notice: in the BMP sample it takes only a padding byte
    // of the last stored row, and the decoder must still refuse the file.
    for (size_t Keep : {Sample.Data.size() - 1, Sample.Data.size() / 2, size_t(40), size_t(12)}) {
      const FBytes Cut(Sample.Data.begin(), Sample.Data.begin() + std::min(Keep, Sample.Data.size()));
      FString Error;
      EXPECT_FALSE(FImageDecoder::Decode(Cut, &Error).has_value()) << Sample.Name << " cut to " << Keep;
      EXPECT_FALSE(Error.empty()) << Sample.Name << " cut to " << Keep;
    }
  }
}

TEST(ImageDecoderTest, CorruptBytesNeverCrash) {
  // Flip bytes all through each file; decoding may succeed or fail, but must return.
  for (const FSampleFile& Sample : ValidSamples()) {
    for (size_t At = 0; At < Sample.Data.size(); At += 3) {
      // A fresh copy each time, so one damaged byte is tried at a time. The XOR mask is not zero,
      // so the byte really changes.
      FBytes Corrupt = Sample.Data;
      Corrupt[At] ^= 0xA5;
      (void)FImageDecoder::Decode(Corrupt);
    }
  }
}

// Overwrites the window's maximum corner in a copy of the file. An EXR attribute is its name and
// type, each ended by a zero, a 4-byte length, then the value, here the minimum x and y followed
// by the maximum x and y. So the value starts 4 bytes past the key and the maximum lies 8 bytes
// further on. The maximum is inclusive: 99999 from a minimum of 0 declares 100000 pixels.
FBytes WithPatchedExrWindow(FBytes Exr, int32 MaxX, int32 MaxY) {
  const std::string_view Key("dataWindow\0box2i\0", 17);
  const auto At = std::search(Exr.begin(), Exr.end(), Key.begin(), Key.end());
  const size_t Value = size_t(At - Exr.begin()) + Key.size() + 4;
  PutU32(Exr, Value + 8, uint32(MaxX));
  PutU32(Exr, Value + 12, uint32(MaxY));
  return Exr;
}

// Finds the baseline frame header, FF C0, and rewrites its size in a copy. Two length bytes and
// one precision byte follow the marker, so the height is at offset 5 and the width at 7, high byte
// first: 65000 is stored as FD E8. A file without that marker comes back unchanged.
FBytes WithPatchedJpegSize(FBytes Jpeg, uint16_t Width, uint16_t Height) {
  for (size_t i = 2; i + 9 < Jpeg.size(); ++i) {
    if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xC0) {
      Jpeg[i + 5] = uint8(Height >> 8);
      Jpeg[i + 6] = uint8(Height);
      Jpeg[i + 7] = uint8(Width >> 8);
      Jpeg[i + 8] = uint8(Width);
      break;
    }
  }
  return Jpeg;
}

// Each file is tiny but declares a large image, and the expected reason shows which check stopped
// it. A 16384 x 16384 PNG has sides the reader allows but 268 million pixels, over the total. At
// 16000 x 4000, 64 million pixels, the size is accepted, so the BMP and HDR cases must fail for
// missing data instead.
TEST(ImageDecoderTest, HugeDeclaredSizesAreRefusedBeforeDecoding) {
  const FBytes SmallHdrPixels = {128, 128, 128, 128};
  FBytes HugeHdr = HdrHeader("#?RADIANCE", 100000, 100000);
  HugeHdr.insert(HugeHdr.end(), SmallHdrPixels.begin(), SmallHdrPixels.end());
  // Within the size cap, but the data could never fill it.
  FBytes UnfilledHdr = HdrHeader("#?RADIANCE", 16000, 4000);
  UnfilledHdr.insert(UnfilledHdr.end(), SmallHdrPixels.begin(), SmallHdrPixels.end());
  const std::vector<kelvo::image::test::FExrPixel> ExrPixels(4, {1, 1, 1, 1});
  const struct {
    const char* Name;
    FBytes Data;
    const char* Reason;
  } Cases[] = {
      {"png beyond the reader's limits", kelvo::image::test::PngHeaderOnly(100000, 100000), "IHDR"},
      {"png over the pixel total", kelvo::image::test::PngHeaderOnly(16384, 16384), "too large"},
      {"jpeg", WithPatchedJpegSize(kelvo::image::test::WriteJpeg(8, 8, 1, FBytes(64, 7)), 65000, 65000), "too large"},
      {"bmp", MakeBmp(100000, 100000, 24, 0, {}, {1, 2, 3, 0}), "too large"},
      {"bmp without the pixels", MakeBmp(16000, 4000, 32, 0, {}, {1, 2, 3, 0}), "truncated"},
      {"hdr", HugeHdr, "too large"},
      {"hdr without the pixels", UnfilledHdr, "truncated"},
      {"exr", WithPatchedExrWindow(kelvo::image::test::WriteExr(2, 2, ExrPixels, false), 99999, 99999), "too large"},
  };
  for (const auto& Case : Cases) {
    FString Error;
    EXPECT_FALSE(FImageDecoder::Decode(Case.Data, &Error).has_value()) << Case.Name;
    // Only part of the message is matched, so its wording may change around the reason.
    EXPECT_NE(Error.find(Case.Reason), FString::npos) << Case.Name << ": " << Error;
  }
}

}  // namespace
