// Targa, Photoshop, GIF and PGM/PPM files written by ImageMagick (tests/data/stb,
// all made from the same 4 x 2 picture) decode to its pixels; damaged files fail
// with a reason.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image/ImageDecoder.h"
#include "engine/image/ImageFormats/StbFormat.h"
#include "engine/image/tests/ImageTestFiles.h"

namespace {

using kelvo::image::test::FBytes;

FBytes ReadFixture(const std::string& Name) {
  std::ifstream In(std::string(KELVO_TEST_DATA_DIR) + "/stb/" + Name, std::ios::binary);
  EXPECT_TRUE(In.good()) << Name;
  return FBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The source picture, BGRA, top row first: red, green, blue, white /
// black, grey, yellow, cyan at half opacity.
const FBytes Source = {0, 0, 255, 255, 0,   255, 0,   255, 255, 0,   0,   255, 255, 255, 255, 255,
                       0, 0, 0,   255, 128, 128, 128, 255, 0,   255, 255, 255, 255, 255, 0,   128};

FBytes Opaque(FBytes Pixels) {
  for (size_t i = 3; i < Pixels.size(); i += 4) Pixels[i] = 255;
  return Pixels;
}

TEST(StbFormatTest, FilesOfAnotherToolDecodeToTheirPixels) {
  const struct {
    const char* File;
    EImageFormat Format;
    FBytes Expected;
  } Cases[] = {
      {"rgba.tga", EImageFormat::TGA, Source},           {"rgba-rle.tga", EImageFormat::TGA, Source},
      {"rgb.tga", EImageFormat::TGA, Opaque(Source)},    {"palette-rle.tga", EImageFormat::TGA, Opaque(Source)},
      {"flat.psd", EImageFormat::PSD, Opaque(Source)},   {"flat-rle.psd", EImageFormat::PSD, Opaque(Source)},
      {"opaque.gif", EImageFormat::GIF, Opaque(Source)}, {"rgb.ppm", EImageFormat::PNM, Opaque(Source)},
  };
  for (const auto& Case : Cases) {
    const FBytes Data = ReadFixture(Case.File);
    EXPECT_EQ(FImageDecoder::DetectFormat(Data), Case.Format) << Case.File;
    FString Error;
    const TOptional<FDecodedImage> Image = FImageDecoder::Decode(Data, &Error);
    ASSERT_TRUE(Image.has_value()) << Case.File << ": " << Error;
    EXPECT_EQ(Image->Width, 4) << Case.File;
    EXPECT_EQ(Image->Height, 2) << Case.File;
    EXPECT_EQ(Image->BGRA, Case.Expected) << Case.File;
    EXPECT_FALSE(Image->HasLinear()) << Case.File;
  }
}

// Files larger than the library's read buffer take another road through it.
TEST(StbFormatTest, LargerFilesOfEveryFormatAgree) {
  const TOptional<FDecodedImage> Reference = FImageDecoder::Decode(ReadFixture("gradient.ppm"));
  ASSERT_TRUE(Reference.has_value());
  EXPECT_EQ(Reference->Width, 40);
  EXPECT_EQ(Reference->Height, 30);
  for (const char* File : {"gradient.tga", "gradient.psd", "gradient.gif"}) {
    const TOptional<FDecodedImage> Image = FImageDecoder::Decode(ReadFixture(File));
    ASSERT_TRUE(Image.has_value()) << File;
    // The GIF's palette may round a colour; the others hold the same bytes.
    if (std::string_view(File) == "gradient.gif") {
      ASSERT_EQ(Image->BGRA.size(), Reference->BGRA.size());
      for (size_t i = 0; i < Image->BGRA.size(); ++i) {
        ASSERT_NEAR(Image->BGRA[i], Reference->BGRA[i], 8) << File << " byte " << i;
      }
    } else {
      EXPECT_EQ(Image->BGRA, Reference->BGRA) << File;
    }
  }
}

TEST(StbFormatTest, GreymapSamplesBecomeGreyPixels) {
  const FBytes Data = ReadFixture("grey.pgm");
  ASSERT_GE(Data.size(), 8u);
  const FBytes Samples(Data.end() - 8, Data.end());
  const TOptional<FDecodedImage> Image = FImageDecoder::Decode(Data);
  ASSERT_TRUE(Image.has_value());
  ASSERT_EQ(Image->BGRA.size(), 32u);
  for (size_t i = 0; i < 8; ++i) {
    const FBytes Pixel(Image->BGRA.begin() + long(i) * 4, Image->BGRA.begin() + long(i) * 4 + 4);
    EXPECT_EQ(Pixel, FBytes({Samples[i], Samples[i], Samples[i], 255})) << i;
  }
}

TEST(StbFormatTest, TargaHeaderCheckKeepsOtherFilesOut) {
  FBytes Tga = ReadFixture("rgb.tga");
  ASSERT_GE(Tga.size(), 18u);
  auto With = [&](size_t At, uint8 Value) {
    FBytes Copy = Tga;
    Copy[At] = Value;
    return Copy;
  };
  const struct {
    const char* Name;
    FBytes Data;
    bool bTga;
  } Cases[] = {
      {"as written", Tga, true},
      {"colour map type 2", With(1, 2), false},
      {"image type 4", With(2, 4), false},
      {"zero width", With(12, 0), false},
      {"12 bits per pixel", With(16, 12), false},
      {"header cut short", FBytes(Tga.begin(), Tga.begin() + 17), false},
      {"plain text", FBytes({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', ' ', 't', 'h', 'i', 's', ' ', 'x'}),
       false},
      {"tiff", FBytes({'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0}), false},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(kelvo::image::LooksLikeTga(Case.Data), Case.bTga) << Case.Name;
    EXPECT_EQ(FImageDecoder::DetectFormat(Case.Data) == EImageFormat::TGA, Case.bTga) << Case.Name;
  }
}

TEST(StbFormatTest, DamagedFilesFailWithAReason) {
  struct FCase {
    std::string Name;
    FBytes Data;
  };
  std::vector<FCase> Cases;
  for (const char* File : {"rgba.tga", "rgba-rle.tga", "palette-rle.tga", "flat.psd", "flat-rle.psd", "opaque.gif",
                           "rgb.ppm", "grey.pgm", "gradient.ppm", "gradient.tga", "gradient.psd", "gradient.gif"}) {
    const FBytes Whole = ReadFixture(File);
    // A header alone, and the file without its second half.
    Cases.push_back({std::string(File) + " header only", FBytes(Whole.begin(), Whole.begin() + 18)});
    Cases.push_back({std::string(File) + " halved", FBytes(Whole.begin(), Whole.begin() + long(Whole.size() / 2))});
    // Where the last byte is a pixel's: a GIF ends with its trailer, and these PSDs
    // with bytes the composite image does not use.
    const std::string_view Extension = std::string_view(File).substr(std::string_view(File).rfind('.'));
    if (Extension != ".gif" && Extension != ".psd") {
      Cases.push_back({std::string(File) + " last byte missing", FBytes(Whole.begin(), Whole.end() - 1)});
    }
  }
  // This version of the library reads 16-bit pixmaps as noise: they are refused.
  Cases.push_back({"16-bit pixmap", ReadFixture("rgb16.ppm")});
  // Sizes beyond what we accept are refused before the pixels are allocated.
  FBytes HugeTga = ReadFixture("rgb.tga");
  kelvo::image::test::PutU16(HugeTga, 12, 65535);
  kelvo::image::test::PutU16(HugeTga, 14, 65535);
  Cases.push_back({"65535 x 65535 targa", HugeTga});
  FBytes HugePpm = {'P', '6', '\n', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', '\n', '2', '5', '5', '\n'};
  HugePpm.resize(HugePpm.size() + 64, 7);
  Cases.push_back({"99999 x 99999 pixmap", HugePpm});
  // A header number past what an int holds (the library itself would overflow).
  const std::string_view LongNumber = "P5\n4 2\n6666666666666\n\x36\xb6\x12\xff\x00\x80\xed\xc9";
  Cases.push_back({"a header number of 13 digits", FBytes(LongNumber.begin(), LongNumber.end())});

  for (const FCase& Case : Cases) {
    FString Error;
    EXPECT_FALSE(FImageDecoder::Decode(Case.Data, &Error).has_value()) << Case.Name;
    EXPECT_FALSE(Error.empty()) << Case.Name;
  }
}

}  // namespace
