/*
 * Turns the bits of a Huffman-coded strip into one value per pixel, and packs such values into
 * bits. The constructor builds four binary trees from the code tables, terminating and make-up
 * codes for each colour, all stored in one node array and linked by index. Decode then walks the
 * two trees of the current colour side by side, one bit at a time, until one reaches a leaf.
 * Make-up lengths add up until a terminating code writes the run and switches the colour. Decode
 * changes no member, so one decoder can serve many strips.
 */
#include "model/tiff/TiffHuffmanDecoder.h"

#include <algorithm>

namespace {

// ITU-T T.4 tables 2 and 3: run lengths 0 to 63.
constexpr std::string_view WhiteTerminatingCodes[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};

// The position in the table is the run length, and the lengths have different codes in the two
// colours: a run of 3 is 10 in black but 1000 in white.
constexpr std::string_view BlackTerminatingCodes[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",         "0010",
    "00011",        "000101",       "000100",       "0000100",      "0000101",      "0000111",      "00000100",
    "00000111",     "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",  "00001101000",
    "00001101100",  "00000110111",  "00000101000",  "00000010111",  "00000011000",  "000011001010", "000011001011",
    "000011001100", "000011001101", "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111", "000001100100",
    "000001100101", "000001010010", "000001010011", "000000100100", "000000110111", "000000111000", "000000100111",
    "000000101000", "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111"};

// Make-up codes for 64 to 1728 in steps of 64.
constexpr std::string_view WhiteMakeUpCodes[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};

constexpr std::string_view BlackMakeUpCodes[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};

// Extended make-up codes for 1792 to 2560, shared by both colours.
constexpr std::string_view ExtendedMakeUpCodes[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011", "000000010100", "000000010101",
    "000000010110", "000000010111", "000000011100", "000000011101", "000000011110", "000000011111"};

}  // namespace

// The roots have to exist before BuildTables, since InsertCode starts from them. They take node
// indices 0 to 3 in the order of ETree.
FTiffHuffmanDecoder::FTiffHuffmanDecoder() {
  for (int32& Root : Roots) {
    Root = int32(Nodes.size());
    Nodes.emplace_back();
  }
  BuildTables();
}

// Follows the code from the root, adding nodes where the path is new, and marks the last node as a
// leaf. Nodes are addressed by index because emplace_back may move the array, which would leave a
// held reference or pointer dangling.
void FTiffHuffmanDecoder::InsertCode(ETree Tree, std::string_view Code, uint16 Run) {
  int32 At = Roots[Tree];
  for (const char Bit : Code) {
    const int Side = Bit == '1' ? 1 : 0;
    if (Nodes[std::size_t(At)].Child[Side] < 0) {
      // The size before the append is the index that the new node will get.
      Nodes[std::size_t(At)].Child[Side] = int32(Nodes.size());
      Nodes.emplace_back();
    }
    At = Nodes[std::size_t(At)].Child[Side];
  }
  Nodes[std::size_t(At)].Run = Run;
  Nodes[std::size_t(At)].bLeaf = true;
}

void FTiffHuffmanDecoder::BuildTables() {
  for (uint16 Run = 0; Run < 64; ++Run) {
    InsertCode(WhiteTerminating, WhiteTerminatingCodes[Run], Run);
    InsertCode(BlackTerminating, BlackTerminatingCodes[Run], Run);
  }
  for (uint16 I = 0; I < 27; ++I) {
    InsertCode(WhiteMakeUp, WhiteMakeUpCodes[I], uint16(64 * (I + 1)));
    InsertCode(BlackMakeUp, BlackMakeUpCodes[I], uint16(64 * (I + 1)));
  }
  // These codes go into both make-up trees, because Decode looks only in the trees of the current
  // colour. Entry 12 gives 1792 + 64 * 12 = 2560.
  for (uint16 I = 0; I < 13; ++I) {
    InsertCode(WhiteMakeUp, ExtendedMakeUpCodes[I], uint16(1792 + 64 * I));
    InsertCode(BlackMakeUp, ExtendedMakeUpCodes[I], uint16(1792 + 64 * I));
  }
  // The marker 3000 is larger than the longest make-up run, 2560, so Decode can tell it from a
  // length.
  InsertCode(WhiteMakeUp, "000000000001", EndOfLine);
  InsertCode(BlackMakeUp, "00000000000", EndOfLine);
}

// With Width 4, the byte 0x7C reads as 0111, a white run of 2, then 11, a black run of 2, which
// gives 1 1 0 0. The two bits left over are skipped when the next row moves on to a byte boundary.
std::vector<uint8> FTiffHuffmanDecoder::Decode(std::span<const uint8> Strip, std::size_t Width,
                                               std::size_t Rows) const {
  // Everything starts white, so a row that breaks off needs no filling, nor do the rows after the
  // input has run out.
  std::vector<uint8> Values(Width * Rows, 1);
  const uint64 TotalBits = uint64(Strip.size()) * 8;
  uint64 Bit = 0;
  for (std::size_t Row = 0; Row < Rows; ++Row) {
    // Every row starts on a byte boundary, with white.
    Bit = (Bit + 7) / 8 * 8;
    uint8* Out = Values.data() + Row * Width;
    std::size_t Filled = 0;
    bool bWhite = true;
    std::size_t Pending = 0;
    bool bRowEnded = Width == 0;
    while (!bRowEnded) {
      // Both walks start afresh for each code. A negative index means that the bits read so far
      // fit no code in that tree; the other tree may still match.
      int32 Terminating = Roots[bWhite ? WhiteTerminating : BlackTerminating];
      int32 MakeUp = Roots[bWhite ? WhiteMakeUp : BlackMakeUp];
      bool bCode = false;
      while (!bCode) {
        if (Bit >= TotalBits || (Terminating < 0 && MakeUp < 0)) {
          // The input ran out or no code reads these bits: the row ends here.
          bRowEnded = true;
          break;
        }
        // Bits are read from the most significant end of each byte.
        const int Side = (Strip[std::size_t(Bit / 8)] >> (7 - Bit % 8)) & 1;
        ++Bit;
        if (Terminating >= 0) Terminating = Nodes[std::size_t(Terminating)].Child[Side];
        if (MakeUp >= 0) MakeUp = Nodes[std::size_t(MakeUp)].Child[Side];
        if (Terminating >= 0 && Nodes[std::size_t(Terminating)].bLeaf) {
          // A run is the collected make-up length plus this code: 100 white pixels are 11011 for
          // 64 and then 00010101 for 36. It is cut at the row's end, so a damaged length cannot
          // write into the next row or past the buffer.
          const std::size_t Run = std::min(Pending + Nodes[std::size_t(Terminating)].Run, Width - Filled);
          std::fill_n(Out + Filled, Run, uint8(bWhite ? 1 : 0));
          Filled += Run;
          Pending = 0;
          bWhite = !bWhite;
          bCode = true;
          // Only a terminating code completes a row. A white row of 64 pixels is the make-up code
          // for 64 followed by the terminating code for 0; stopping after the first would leave
          // the second to be read as part of the next row.
          if (Filled == Width) bRowEnded = true;
        } else if (MakeUp >= 0 && Nodes[std::size_t(MakeUp)].bLeaf) {
          const uint16 Run = Nodes[std::size_t(MakeUp)].Run;
          // Compression 2 has no end-of-line codes; one ends its row.
          if (Run == EndOfLine) {
            bRowEnded = true;
            break;
          }
          // The colour stays the same, since more make-up codes or the terminating code must
          // follow. Capping at Width keeps the sum from growing without limit over a long series
          // of make-up codes.
          Pending = std::min(Pending + Run, Width);
          bCode = true;
        }
      }
    }
  }
  return Values;
}

// The values 1 0 1 become 0xA0. Ten values need (10 + 7) / 8 = 2 bytes, and the last six bits stay
// 0.
std::vector<uint8> FTiffHuffmanDecoder::PackPixels(std::span<const uint8> Values) {
  std::vector<uint8> Packed((Values.size() + 7) / 8, 0);
  for (std::size_t I = 0; I < Values.size(); ++I)
    if (Values[I]) Packed[I / 8] |= uint8(0x80 >> (I % 8));
  return Packed;
}
