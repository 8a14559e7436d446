// The TIFF strip decoders on hand-made codes: LZW and Modified Huffman.

#include <gtest/gtest.h>

#include "model/tiff/TiffHuffmanDecoder.h"
#include "model/tiff/TiffLzwDecoder.h"

namespace {

// Codes packed most significant bit first; each code with its own width.
std::vector<uint8> PackCodes(const std::vector<std::pair<uint32, int>>& Codes) {
  std::vector<uint8> Out;
  uint64 Bits = 0;
  int Count = 0;
  for (const auto& [Code, Width] : Codes) {
    // Only the low Count bits are still pending. The code is not masked, so it must fit in its
    // width.
    Bits = Bits << Width | Code;
    Count += Width;
    while (Count >= 8) {
      Out.push_back(uint8(Bits >> (Count - 8)));
      Count -= 8;
    }
  }
  // The last bits move to the top of their byte: a lone 9-bit 256 packs to 0x80, 0x00.
  if (Count) Out.push_back(uint8(Bits << (8 - Count)));
  return Out;
}

// Fits only lists that keep the table below 511 entries; after that the decoder reads wider codes.
std::vector<std::pair<uint32, int>> NineBit(std::initializer_list<uint32> Codes) {
  std::vector<std::pair<uint32, int>> Out;
  for (uint32 C : Codes) Out.emplace_back(C, 9);
  return Out;
}

// Bits written as text, padded with zeros to whole bytes.
std::vector<uint8> BitString(std::string_view Bits) {
  std::vector<uint8> Out((Bits.size() + 7) / 8, 0);
  for (std::size_t I = 0; I < Bits.size(); ++I)
    if (Bits[I] == '1') Out[I / 8] |= uint8(0x80 >> (I % 8));
  return Out;
}

}  // namespace

TEST(TiffLzwDecoder, DecodesCodesAndTheCodeBeingDefined) {
  struct FCase {
    const char* Name;
    std::vector<uint8> Strip;
    std::vector<uint8> Expected;
  };
  // After 65, the code 66 makes entry 258 = (65, 66), which the next code prints. In the second
  // case 258 comes while it is still the next free entry, so it means 65 and its own first byte.
  // 300 is beyond that and ends the strip before 66.
  const FCase Cases[] = {
      {"entry after 66", PackCodes(NineBit({256, 65, 66, 258, 257})), {65, 66, 65, 66}},
      {"next free code", PackCodes(NineBit({256, 65, 258, 257})), {65, 65, 65}},
      {"no end code", PackCodes(NineBit({256, 65, 66})), {65, 66}},
      {"code beyond the next free entry", PackCodes(NineBit({256, 65, 300, 66, 257})), {65}},
      {"clear then end", PackCodes(NineBit({256, 257, 65})), {}},
      {"code read past the input", {0x80}, {}},
      {"empty strip", {}, {}},
  };
  for (const FCase& Case : Cases) {
    // A new decoder for each case, since the table would carry over.
    FTiffLzwDecoder Decoder;
    EXPECT_EQ(Decoder.Decode(Case.Strip, 1000), Case.Expected) << Case.Name;
  }
}

TEST(TiffLzwDecoder, WidthGrowsAfterThe511thEntry) {
  // Each code after the first appends one entry: entry 510 is the 253rd
  // append, after which codes are 10 bits wide.
  std::vector<std::pair<uint32, int>> Codes = {{256, 9}, {0, 9}};
  std::vector<uint8> Expected = {0};
  for (uint32 I = 1; I <= 253; ++I) {
    Codes.emplace_back(I, 9);
    Expected.push_back(uint8(I));
  }
  // 511 entries now: the next code is 10 bits, here 258 = (0, 1).
  Codes.emplace_back(258, 10);
  // Read with 9 bits, 0100000010 would begin as 129, so a late width change shows in the output.
  Expected.insert(Expected.end(), {0, 1});
  Codes.emplace_back(257, 10);
  FTiffLzwDecoder Decoder;
  EXPECT_EQ(Decoder.Decode(PackCodes(Codes), 10000), Expected);
}

TEST(TiffLzwDecoder, OutputAndTableAreBounded) {
  FTiffLzwDecoder Decoder;
  // Codes that double the string each time: the output stops at its cap.
  std::vector<std::pair<uint32, int>> Codes = {{256, 9}, {7, 9}};
  // Each code is the entry being defined, one byte longer than the last. Nine strings make 1 + 2 +
  // ... + 9 = 45 bytes, so the tenth is cut to five.
  for (uint32 Code = 258; Code < 300; ++Code) Codes.emplace_back(Code, 9);
  EXPECT_EQ(Decoder.Decode(PackCodes(Codes), 50), std::vector<uint8>(50, 7));

  // Past 4096 entries the table takes no more and the width stays 12.
  std::vector<std::pair<uint32, int>> Long = {{256, 9}};
  std::size_t Entries = 258;
  std::vector<uint8> Expected;
  for (int I = 0; I < 5000; ++I) {
    // The width follows the decoder's entry count before each read. The first code after a clear
    // adds no entry, so the table is full after I = 3838.
    const int Width = Entries >= 2047 ? 12 : Entries >= 1023 ? 11 : Entries >= 511 ? 10 : 9;
    Long.emplace_back(uint32(I % 200), I == 0 ? 9 : Width);
    Expected.push_back(uint8(I % 200));
    if (I > 0 && Entries < 4096) ++Entries;
  }
  // There is no end code: the padding is under 8 bits, too short for a 12-bit code, and that ends
  // the strip.
  EXPECT_EQ(FTiffLzwDecoder().Decode(PackCodes(Long), 100000), Expected);
}

TEST(TiffLzwDecoder, TableCarriesOverToTheNextStrip) {
  FTiffLzwDecoder Decoder;
  // Reading 66 makes entry 258, and the end code leaves the table as it is.
  EXPECT_EQ(Decoder.Decode(PackCodes(NineBit({256, 65, 66, 257})), 100), (std::vector<uint8>{65, 66}));
  // No clear code: 258 is still (65, 66).
  EXPECT_EQ(Decoder.Decode(PackCodes(NineBit({258, 257})), 100), (std::vector<uint8>{65, 66}));
  // The clear code drops 258 again, so using it straight away ends the strip with no output.
  EXPECT_EQ(Decoder.Decode(PackCodes(NineBit({256, 258, 257})), 100), std::vector<uint8>{});
}

TEST(TiffHuffmanDecoder, DecodesRunsRowByRow) {
  const FTiffHuffmanDecoder Decoder;
  struct FCase {
    const char* Name;
    const char* Bits;  // rows separated by "|" start on a new byte
    std::size_t Width, Rows;
    // One byte for each pixel: 1 is white, 0 is black.
    std::vector<uint8> Expected;
  };
  std::vector<uint8> SixtyNine(69, 1);
  std::vector<uint8> WhiteThenBlack(63, 1);
  WhiteThenBlack.push_back(0);
  // A row begins with a white run, so one that starts black needs the code for white 0, 00110101.
  // In the second of the two rows, white 3 (1000) is followed by black 3 (10), of which only one
  // pixel fits. What a broken row leaves open is expected white.
  const FCase Cases[] = {
      {"white 0, black 1",
       "00110101"
       "010",
       1,
       1,
       {0}},
      {"make-up 64 then 5",
       "11011"
       "1100",
       69, 1, SixtyNine},
      {"white 63 then black 1",
       "00110100"
       "010",
       64, 1, WhiteThenBlack},
      {"two rows",
       "0111"
       "11|1000"
       "10",
       4,
       2,
       {1, 1, 0, 0, 1, 1, 1, 0}},
      {"invalid code ends its row only",
       "000000001|0111"
       "11",
       4,
       2,
       {1, 1, 1, 1, 1, 1, 0, 0}},
      {"end of line ends the row",
       "000000000001|1000"
       "010",
       4,
       2,
       {1, 1, 1, 1, 1, 1, 1, 0}},
      {"run longer than the row",
       "11011"
       "1100",
       10, 1, std::vector<uint8>(10, 1)},
      {"input runs out", "0111", 4, 2, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const FCase& Case : Cases) {
    std::vector<uint8> Strip;
    std::string_view Rest = Case.Bits;
    while (true) {
      const std::size_t Bar = Rest.find('|');
      // Each row is padded on its own, because the decoder starts every row on a byte boundary.
      // Without a bar, substr takes all that is left.
      const std::vector<uint8> Row = BitString(Rest.substr(0, Bar));
      Strip.insert(Strip.end(), Row.begin(), Row.end());
      if (Bar == std::string_view::npos) break;
      Rest = Rest.substr(Bar + 1);
    }
    EXPECT_EQ(Decoder.Decode(Strip, Case.Width, Case.Rows), Case.Expected) << Case.Name;
  }
}

TEST(TiffHuffmanDecoder, PackPixels) {
  // The first eight pixels make 10110000, and the ninth opens a second byte whose other bits are
  // zero.
  EXPECT_EQ(FTiffHuffmanDecoder::PackPixels(std::vector<uint8>{1, 0, 1, 1, 0, 0, 0, 0, 1}),
            (std::vector<uint8>{0xB0, 0x80}));
  EXPECT_TRUE(FTiffHuffmanDecoder::PackPixels({}).empty());
}
