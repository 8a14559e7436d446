// The TIFF decoder against libtiff on files re-encoded by Debian's tiffcp, on
// hand-made faults, and behind the importer's texture creation.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/FileHelper.h"
#include "engine/gltf/tests/TestModel.h"
#include "engine/image/Texture.h"
#include "engine/platform/PlatformProcess.h"
#include "model/importer/Importer.h"
#include "model/tiff/TiffImageWrapper.h"
#include "model/tiff/tests/TiffTestFiles.h"

namespace kelvo::test::tiff {
namespace {

using kelvo::gltf::test::FTempDir;
using kelvo::gltf::test::WriteBytes;

// What one run of the decoder left behind, gathered so that a test can compare the outcome, the
// error text, the size and the pixels after the wrapper itself is gone.
struct FDecoded {
  bool bTiff = false;
  bool bDecoded = false;
  FString Error;
  int32 Width = 0, Height = 0;
  std::vector<uint8> BGRA;
};

// Runs the two steps in the order the wrapper needs: SetCompressed parses the header and
// directory, GetRaw then decodes the strips. GetRaw is called even when the bytes were refused as
// no TIFF, so bTiff and bDecoded are separate answers, and a file with a faulty directory gives
// true for the first and false for the second. The error is read last, after both steps had their
// chance to set it.
FDecoded Decode(const std::vector<uint8>& File) {
  FDecoded Out;
  FTiffImageWrapper Wrapper;
  Out.bTiff = Wrapper.SetCompressed(File.data(), int64(File.size()));
  Out.bDecoded = Wrapper.GetRaw(ERGBFormat::BGRA, 8, Out.BGRA);
  Out.Error = Wrapper.GetLastError();
  Out.Width = Wrapper.GetWidth();
  Out.Height = Wrapper.GetHeight();
  return Out;
}

std::vector<uint8> ReadAll(const FString& Path) {
  std::vector<uint8> Bytes;
  FFileHelper::LoadFileToArray(Bytes, Path);
  return Bytes;
}

// Source images, written uncompressed in one strip, that tiffcp re-encodes.
struct FSource {
  const char* Name;
  uint32 Photometric;
  // One entry per sample, so its length is the number of samples per pixel. It must not be empty,
  // and the entries must be equal, as SourceFile sizes the rows from the first one.
  std::vector<uint32> Bits;
  // Fields added after the baseline ones, such as tag 338 (ExtraSamples) with the value 1, which
  // marks the additional sample as associated alpha.
  std::vector<FTiffField> Extra = {};
};

// Builds the little-endian, one-strip file that tiffcp starts from. Noise is used as pixels so
// that a misplaced row, a swapped channel or a wrong bit order shows up as differing bytes.
std::vector<uint8> SourceFile(const FSource& Source, uint32 Width, uint32 Height) {
  std::size_t RowBits = std::size_t(Width) * Source.Bits.size() * Source.Bits.front();
  // Each row is rounded up to whole bytes before it is multiplied by the height, as TIFF rows
  // start on a byte. 37 pixels of 4 bits are 148 bits, so 19 bytes a row and 437 bytes for 23
  // rows; 37 bilevel pixels take 5 bytes a row.
  std::vector<uint8> Pixels = NoiseBytes((RowBits + 7) / 8 * Height, Width * 7 + Height);
  std::vector<FTiffField> Fields = BaselineFields(Width, Height, Source.Photometric, Source.Bits);
  Fields.insert(Fields.end(), Source.Extra.begin(), Source.Extra.end());
  return MakeTiff(false, Fields, {Pixels});
}

// Compares this decoder with libtiff on the same file. GoogleTest makes a new fixture for each
// test, so each one also gets a temporary directory of its own.
class TiffAgainstLibtiff : public ::testing::Test {
 protected:
  // A skip raised here keeps the test body from running, so a machine without tiffcp reports these
  // tests as skipped rather than failed.
  void SetUp() override {
    if (FPlatformProcess::FindProgramOnPath("tiffcp").empty())
      GTEST_SKIP() << "tiffcp (libtiff-tools) is not installed";
  }
  // The ASSERT macros return from this helper only, not from the test that called it. A mismatch
  // in one encoding is therefore recorded and the caller's loop goes on to the next one.
  void ExpectSameAsLibtiff(const FString& Path) {
    int32 W = 0, H = 0;
    const std::vector<uint8> Expected = LibtiffBGRA(Path, W, H);
    ASSERT_FALSE(Expected.empty()) << "libtiff refused " << Path;
    const FDecoded Got = Decode(ReadAll(Path));
    ASSERT_TRUE(Got.bDecoded) << Got.Error;
    EXPECT_EQ(Got.Width, W);
    EXPECT_EQ(Got.Height, H);
    // Must hold before the loop below, which indexes both buffers by the length of the expected
    // one.
    ASSERT_EQ(Got.BGRA.size(), Expected.size());
    std::size_t Different = 0, First = 0;
    for (std::size_t I = 0; I < Expected.size(); ++I)
      if (Got.BGRA[I] != Expected[I] && Different++ == 0) First = I;
    EXPECT_EQ(Different, 0u) << "first at byte " << First << ": " << int(Got.BGRA[First]) << " vs "
                             << int(Expected[First]);
  }
  FTempDir Dir;
};

TEST_F(TiffAgainstLibtiff, EncodingsOfEveryImageKind) {
  // The second value is TIFF's photometric interpretation: 0 for white is zero, 1 for black is
  // zero, 2 for RGB. The list after it gives the bits of each sample.
  const FSource Sources[] = {
      {"rgb", 2, {8, 8, 8}},         {"rgba", 2, {8, 8, 8, 8}, {{338, 3, {1}}}}, {"grey-min-is-black", 1, {8}},
      {"grey-min-is-white", 0, {8}}, {"grey-alpha", 1, {8, 8}, {{338, 3, {1}}}}, {"grey4", 1, {4}},
      {"bilevel", 0, {1}},           {"bilevel-min-is-black", 1, {1}},
  };
  // Options of tiffcp: -B and -L choose big or little endian, -r the rows per strip, -p separate
  // one plane per sample, and lzw:2 is LZW with the horizontal predictor. The 23 rows divide
  // evenly by none of the strip heights given: 4 rows per strip make five full strips and a last
  // one of 3.
  const std::vector<std::vector<FString>> Encodings = {
      {"-c", "none"},
      {"-c", "lzw"},
      {"-c", "lzw:2"},
      {"-B", "-c", "lzw"},
      {"-L", "-c", "none"},
      {"-B", "-r", "3", "-c", "none"},
      {"-r", "4", "-c", "lzw"},
      {"-p", "separate", "-r", "5", "-c", "lzw:2"},
      {"-B", "-p", "separate", "-c", "none"},
  };
  for (const FSource& Source : Sources) {
    // 37 is no multiple of 8, so bilevel and 4-bit rows end in padding.
    const FString Original = Dir.File(FString(Source.Name) + ".tif");
    WriteBytes(Original, SourceFile(Source, 37, 23));
    for (std::size_t E = 0; E < Encodings.size(); ++E) {
      const bool bSeparate = std::find(Encodings[E].begin(), Encodings[E].end(), "separate") != Encodings[E].end();
      const bool bPredictor = std::find(Encodings[E].begin(), Encodings[E].end(), "lzw:2") != Encodings[E].end();
      // The predictor and separate planes are for 8-bit samples only.
      if ((bSeparate || bPredictor) && Source.Bits.front() != 8) continue;
      SCOPED_TRACE(FString(Source.Name) + " encoding " + std::to_string(E));
      const FString Encoded = Dir.File(FString(Source.Name) + "-" + std::to_string(E) + ".tif");
      // This ASSERT stands in the test body itself, so a failing tiffcp ends the whole test,
      // unlike a mismatch found by ExpectSameAsLibtiff.
      ASSERT_TRUE(RunTiffcp(Encodings[E], Original, Encoded));
      ExpectSameAsLibtiff(Encoded);
    }
  }
}

// Images of many strips are decoded in runs of strips on the thread pool
// (straight to BGRA for one plane of 8-bit samples): every run's rows must land
// where libtiff puts them, the predictor undone per row of every strip.
TEST_F(TiffAgainstLibtiff, ManyStripsDecodedInRunsMatchLibtiff) {
  const FSource Sources[] = {{"rgb", 2, {8, 8, 8}}, {"rgba", 2, {8, 8, 8, 8}, {{338, 3, {1}}}}, {"grey", 1, {8}}};
  // With 487 rows, 1 row per strip gives 487 strips, 3 give 163 with a single row in the last, and
  // 5 give 98 with 2 rows in the last. Separate planes at 2 rows give 244 strips for each plane,
  // so 732 for RGB.
  const std::vector<std::vector<FString>> Encodings = {{"-r", "1", "-c", "lzw:2"},
                                                       {"-r", "3", "-c", "lzw:2"},
                                                       {"-r", "2", "-c", "lzw"},
                                                       {"-r", "5", "-c", "none"},
                                                       {"-p", "separate", "-r", "2", "-c", "lzw:2"}};
  for (const FSource& Source : Sources) {
    // 601 x 487: odd sizes, so the last strip is short and rows are no multiple of 4 bytes.
    const FString Original = Dir.File(FString("big-") + Source.Name + ".tif");
    WriteBytes(Original, SourceFile(Source, 601, 487));
    for (std::size_t E = 0; E < Encodings.size(); ++E) {
      SCOPED_TRACE(FString(Source.Name) + " encoding " + std::to_string(E));
      const FString Encoded = Dir.File(FString("big-") + Source.Name + "-" + std::to_string(E) + ".tif");
      ASSERT_TRUE(RunTiffcp(Encodings[E], Original, Encoded));
      ExpectSameAsLibtiff(Encoded);
    }
  }
}

TEST_F(TiffAgainstLibtiff, ModifiedHuffman) {
  // Blocks and stripes, so runs of every length class (make-up codes too) occur.
  const uint32 W = 1999, H = 12;
  // One byte per pixel, 0 or 1, not yet packed into bits.
  std::vector<uint8> Pixels(std::size_t(W) * H, 0);
  // The block width grows with the row: 1 pixel in row 0, 38 in row 1, 408 in row 11. Row 11 comes
  // out as 408 clear, 408 set, 816 clear and 367 set pixels. Row 6 is left wholly clear, which
  // makes one run of all 1999 pixels.
  for (uint32 Y = 0; Y < H; ++Y)
    for (uint32 X = 0; X < W; ++X) Pixels[std::size_t(Y) * W + X] = Y != 6 && ((X / (Y * 37 + 1)) + Y) % 3 == 0;
  const FString Path = Dir.File("fax.tif");
  ASSERT_TRUE(WriteModifiedHuffmanTiff(Path, Pixels, W, H, 5));
  // Makes sure the first file is little-endian, so that the -B copy below really covers the other
  // byte order. Without a -c option tiffcp keeps the compression of its input.
  ASSERT_EQ(ReadAll(Path)[0], 'I');
  ExpectSameAsLibtiff(Path);
  const FString BigEndian = Dir.File("fax-mm.tif");
  ASSERT_TRUE(RunTiffcp({"-B"}, Path, BigEndian));
  ExpectSameAsLibtiff(BigEndian);
}

// The same two pixels in both byte orders. The order affects the header and directory values, not
// 8-bit samples, so the result must be equal: 10, 20, 30 becomes 30, 20, 10 with an alpha of 255
// added.
TEST(TiffImageWrapper, ByteOrdersDecodeAlike) {
  const std::vector<uint8> Rgb = {10, 20, 30, 40, 50, 60};
  const std::vector<uint8> Expected = {30, 20, 10, 255, 60, 50, 40, 255};
  for (const bool bBig : {false, true}) {
    const FDecoded Got = Decode(MakeTiff(bBig, BaselineFields(2, 1, 2, {8, 8, 8}), {Rgb}));
    ASSERT_TRUE(Got.bDecoded) << Got.Error;
    EXPECT_EQ(Got.BGRA, Expected);
  }
  // Four samples: the fourth is alpha.
  const FDecoded Rgba = Decode(MakeTiff(true, BaselineFields(1, 1, 2, {8, 8, 8, 8}), {{1, 2, 3, 4}}));
  EXPECT_EQ(Rgba.BGRA, (std::vector<uint8>{3, 2, 1, 4}));
}

TEST(TiffImageWrapper, GreyscaleAndBilevelFollowThePhotometricInterpretation) {
  struct FCase {
    uint32 Photometric;
    std::vector<uint32> Bits;
    std::vector<uint8> Data;
    std::vector<uint8> Grey;  // expected B = G = R of each pixel
  };
  // Each row holds two pixels. With white as zero the value is inverted, so 200 gives 255 - 200 =
  // 55. The byte 0x0F holds the 4-bit samples 0 and 15, and 15 scales to 15 × 17 = 255. The byte
  // 0x80 holds the bits 1 and 0, the first pixel being the highest bit.
  const FCase Cases[] = {
      {1, {8}, {0, 200}, {0, 200}}, {0, {8}, {0, 200}, {255, 55}}, {1, {4}, {0x0F}, {0, 255}},
      {1, {1}, {0x80}, {255, 0}},   {0, {1}, {0x80}, {0, 255}},
  };
  for (const FCase& Case : Cases) {
    const FDecoded Got = Decode(MakeTiff(false, BaselineFields(2, 1, Case.Photometric, Case.Bits), {Case.Data}));
    ASSERT_TRUE(Got.bDecoded) << Got.Error;
    // Two pixels of four bytes; the indexing below relies on it.
    ASSERT_EQ(Got.BGRA.size(), 8u);
    for (std::size_t P = 0; P < 2; ++P) {
      EXPECT_EQ(Got.BGRA[P * 4], Case.Grey[P]) << Case.Photometric << "/" << Case.Bits.front();
      EXPECT_EQ(Got.BGRA[P * 4 + 1], Case.Grey[P]);
      EXPECT_EQ(Got.BGRA[P * 4 + 3], 255);
    }
  }
}

TEST(TiffImageWrapper, DirectoryEntries) {
  // Width as SHORT and as LONG; BitsPerSample as three SHORTs stored away from the entry.
  for (const uint16 Type : {uint16(3), uint16(4)}) {
    std::vector<FTiffField> Fields = BaselineFields(2, 1, 2, {8, 8, 8});
    // Relies on BaselineFields putting the image width first.
    Fields[0].Type = Type;
    const FDecoded Got = Decode(MakeTiff(false, Fields, {{1, 2, 3, 4, 5, 6}}));
    EXPECT_TRUE(Got.bDecoded) << Got.Error;
    EXPECT_EQ(Got.Width, 2);
  }
  // A SHORT pair (grey and alpha) fits in the entry itself.
  const FDecoded Pair = Decode(MakeTiff(true, BaselineFields(1, 1, 1, {8, 8}), {{9, 7}}));
  ASSERT_TRUE(Pair.bDecoded) << Pair.Error;
  // The grey value 9 is repeated for B, G and R, and the second sample becomes alpha.
  EXPECT_EQ(Pair.BGRA, (std::vector<uint8>{9, 9, 9, 7}));
  // An entry of a type TIFF does not define is passed over.
  std::vector<FTiffField> Unknown = BaselineFields(1, 1, 1, {8});
  Unknown.push_back({700, 13, {1}});
  Unknown.push_back({701, 16, {1}});
  EXPECT_TRUE(Decode(MakeTiff(false, Unknown, {{5}})).bDecoded);
}

// Each case takes a sound 2 x 2 image and spoils one thing, so that the error can come from that
// alone. All cases are still recognised as TIFF, and the message must match word for word:
// rewording one in the decoder means changing it here too.
TEST(TiffImageWrapper, FaultsAreReported) {
  // Takes the fields by value, so the shared Rgb list stays unchanged from case to case.
  const auto With = [](std::vector<FTiffField> Fields, auto Change) {
    Change(Fields);
    return Fields;
  };
  // Returns the entry to be changed in place, or appends an empty one when the tag is absent. The
  // reference points into the vector, so it must not be used after another entry has been added.
  const auto Field = [](std::vector<FTiffField>& Fields, uint16 Tag) -> FTiffField& {
    for (FTiffField& F : Fields)
      if (F.Tag == Tag) return F;
    return Fields.emplace_back(FTiffField{Tag});
  };
  const auto Remove = [](std::vector<FTiffField>& Fields, uint16 Tag) {
    std::erase_if(Fields, [Tag](const FTiffField& F) { return F.Tag == Tag; });
  };
  const std::vector<FTiffField> Rgb = BaselineFields(2, 2, 2, {8, 8, 8});
  // 2 x 2 pixels of three bytes, exactly what the one strip needs.
  const std::vector<uint8> Pixels(12, 100);
  struct FCase {
    const char* Error;
    std::vector<FTiffField> Fields;
    std::vector<std::vector<uint8>> Strips;
  };
  const FCase Cases[] = {
      {"Invalid Type for Photometric Interpretation", With(Rgb, [&](auto& F) { Field(F, 262).Type = 4; }), {Pixels}},
      {"Invalid Count for Image Width",
       With(Rgb,
            [&](auto& F) {
              Field(F, 256).Values = {2, 2};
            }),
       {Pixels}},
      {"Invalid Type for StripOffsets",
       With(Rgb,
            [&](auto& F) {
              // Type 5 is RATIONAL, which cannot hold a strip offset.
              Field(F, 273) = {273, 5, {8}};
            }),
       {Pixels}},
      {"Tag data outside of the file: 273",
       With(Rgb,
            [&](auto& F) {
              // 0x40000000 values of 4 bytes each come to 2^32 bytes, which would be 0 in 32 bits.
              // The size has to be worked out in 64 bits for the check against the file's length
              // to catch it.
              Field(F, 273) = {273, 4, {8, 8}, 0x40000000u, 100};
            }),
       {Pixels}},
      {"Strip outside of the file: 0",
       With(Rgb,
            [&](auto& F) {
              Field(F, 273) = {273, 4, {5000}};
            }),
       {Pixels}},
      {"Strip outside of the file: 0",
       With(Rgb,
            [&](auto& F) {
              // The offset is good here and only the length leaves the file, whereas in the case
              // before the offset itself lies outside.
              Field(F, 279) = {279, 4, {0xFFFFFFF0u}};
            }),
       {Pixels}},
      {"Fewer StripByteCounts than StripOffsets",
       With(Rgb,
            [&](auto& F) {
              // At one row per strip the two rows need two strips of 6 bytes, so the offsets 8 and
              // 14 are enough and only the second byte count is lacking.
              Field(F, 273) = {273, 4, {8, 14}};
              Field(F, 279) = {279, 4, {6}};
              Field(F, 278).Values = {1};
            }),
       {Pixels}},
      {"Fewer StripOffsets than the image needs", With(Rgb, [&](auto& F) { Field(F, 278).Values = {1}; }), {Pixels}},
      {"Missing BitsPerSample", With(Rgb, [&](auto& F) { Remove(F, 258); }), {Pixels}},
      {"Unsupported number of Samples", With(Rgb, [&](auto& F) { Field(F, 277).Values = {0}; }), {Pixels}},
      {"Image Too Large", With(Rgb, [&](auto& F) { Field(F, 256).Values = {0xFFFFFFFFu}; }), {Pixels}},
      {"Image Too Large",
       With(Rgb,
            [&](auto& F) {
              // Neither side is extreme by itself; it is the product, 2^28 pixels or 1 GiB of
              // BGRA, that is refused.
              Field(F, 256).Values = {16384};
              Field(F, 257).Values = {16384};
            }),
       {Pixels}},
      {"Invalid Image Dimensions", With(Rgb, [&](auto& F) { Remove(F, 257); }), {Pixels}},
      {"Color Palette Images Not Supported", With(Rgb, [&](auto& F) { Field(F, 262).Values = {3}; }), {Pixels}},
      {"Unsupported bitDepth For an RGB Image", BaselineFields(2, 2, 2, {16, 16, 16}), {Pixels}},
      {"Huffman Compression Not Supported for RGB Images",
       With(Rgb, [&](auto& F) { Field(F, 259).Values = {2}; }),
       {Pixels}},
      {"PackBits Compression Not Supported",
       With(BaselineFields(2, 2, 1, {8}), [&](auto& F) { Field(F, 259).Values = {32773}; }),
       {Pixels}},
      {"Undefined Compression: 7", With(Rgb, [&](auto& F) { Field(F, 259).Values = {7}; }), {Pixels}},
      {"Predictor Not Supported: 3",
       With(Rgb,
            [&](auto& F) {
              // The predictor belongs to LZW, so the compression is set along with it.
              Field(F, 259).Values = {5};
              F.push_back({317, 3, {3}});
            }),
       {Pixels}},
      {"Planar Configuration Not Supported: 3", With(Rgb, [&](auto& F) { Field(F, 284).Values = {3}; }), {Pixels}},
  };
  for (const FCase& Case : Cases) {
    const FDecoded Got = Decode(MakeTiff(false, Case.Fields, Case.Strips));
    EXPECT_TRUE(Got.bTiff) << Case.Error;
    EXPECT_FALSE(Got.bDecoded) << Case.Error;
    EXPECT_EQ(Got.Error, Case.Error);
  }
}

TEST(TiffImageWrapper, NotATiffAndTruncatedFiles) {
  const std::vector<uint8> Good = MakeTiff(true, BaselineFields(3, 2, 2, {8, 8, 8}), {NoiseBytes(18, 1)});
  std::vector<uint8> Magic = Good;
  // In a big-endian header bytes 2 and 3 hold the number 42, low byte last, so this makes it 43.
  Magic[3] = 43;
  EXPECT_FALSE(Decode(Magic).bTiff);
  EXPECT_FALSE(Decode({'I', 'I', 42}).bTiff);
  EXPECT_FALSE(Decode({}).bTiff);
  std::vector<uint8> Swapped = Good;
  Swapped[0] = Swapped[1] = 'I';  // 42 now reads 0x2A00
  EXPECT_FALSE(Decode(Swapped).bTiff);
  // Every cut of the file is a clear failure or a full-size image, never more.
  for (std::size_t Size = 8; Size < Good.size(); ++Size) {
    const FDecoded Got = Decode(std::vector<uint8>(Good.begin(), Good.begin() + std::ptrdiff_t(Size)));
    EXPECT_TRUE(Got.bTiff);
    if (Got.bDecoded) {
      // 3 x 2 pixels of 4 bytes.
      EXPECT_EQ(Got.BGRA.size(), 24u);
    } else
      EXPECT_FALSE(Got.Error.empty());
  }
}

TEST(TiffImageWrapper, ShortStripsAreZeroFilled) {
  // StripByteCounts shorter than the rows: the rest of the image is zero.
  struct FCase {
    const char* What;
    std::vector<uint8> Strip;
    std::vector<uint8> BGRA;
  };
  // The image needs 4 bytes. Pixels the strip does not reach come out black, yet with an alpha of
  // 255, as the image has no alpha sample and the opaque value is added on conversion.
  const FCase Cases[] = {
      {"a short strip", {50, 60, 70}, {50, 50, 50, 255, 60, 60, 60, 255, 70, 70, 70, 255, 0, 0, 0, 255}},
      {"an empty strip", {}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
  };
  for (const FCase& Case : Cases) {
    const FDecoded Got = Decode(MakeTiff(false, BaselineFields(2, 2, 1, {8}), {Case.Strip}));
    ASSERT_TRUE(Got.bDecoded) << Case.What << ": " << Got.Error;
    EXPECT_EQ(Got.BGRA, Case.BGRA) << Case.What;
  }
}

// Pixels handed in by SetRaw come back from GetRaw byte for byte, with no TIFF data ever given to
// the wrapper.
TEST(TiffImageWrapper, SetRawIsReturnedWithoutDecoding) {
  FTiffImageWrapper Wrapper;
  const std::vector<uint8> Raw = {1, 2, 3, 4};
  ASSERT_TRUE(Wrapper.SetRaw(Raw.data(), 4, 1, 1, ERGBFormat::BGRA, 8));
  std::vector<uint8> Out;
  ASSERT_TRUE(Wrapper.GetRaw(ERGBFormat::BGRA, 8, Out));
  EXPECT_EQ(Out, Raw);
  EXPECT_EQ(Wrapper.GetWidth(), 1);
}

TEST(TiffTexture, CreateTextureFromFileDataFallsBackToTheTiffDecoder) {
  const std::vector<uint8> Tiff = MakeTiff(false, BaselineFields(2, 1, 2, {8, 8, 8}), {{10, 20, 30, 40, 50, 60}});
  // With no texture passed in, the importer creates one. The first mip must hold the decoder's
  // BGRA bytes unchanged, two pixels of four bytes.
  UTexture2D* Texture = UImporter::CreateTextureFromFileData(Tiff, "t", true, nullptr);
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->GetSizeX(), 2);
  EXPECT_EQ(Texture->GetSizeY(), 1);
  EXPECT_TRUE(Texture->SRGB);
  const std::vector<uint8>& Mip = Texture->PlatformData.Mips.front().BulkData;
  EXPECT_EQ(Mip, (std::vector<uint8>{30, 20, 10, 255, 60, 50, 40, 255}));

  // No image at all: the texture given comes back as it was.
  const std::vector<uint8> Junk = {'j', 'u', 'n', 'k', 0, 1, 2, 3, 4};
  EXPECT_EQ(UImporter::CreateTextureFromFileData(Junk, "j", true, Texture), Texture);
  EXPECT_EQ(UImporter::CreateTextureFromFileData(Junk, "j", true, nullptr), nullptr);
  // A TIFF that does not decode gives no texture; the given one keeps its pixels.
  std::vector<FTiffField> Palette = BaselineFields(2, 1, 3, {8});
  EXPECT_EQ(UImporter::CreateTextureFromFileData(MakeTiff(false, Palette, {{1, 2}}), "p", true, Texture), nullptr);
  EXPECT_EQ(Texture->PlatformData.Mips.front().BulkData, Mip);
}

}  // namespace
}  // namespace kelvo::test::tiff
