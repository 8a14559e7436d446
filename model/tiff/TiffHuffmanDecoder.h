#pragma once
// FTiffHuffmanDecoder: the one-dimensional Modified Huffman run-length code of
// ITU-T T.4 as TIFF's compression 2 uses it: every row begins on a byte
// boundary with a white run, and no row ends with an end-of-line code.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Types.h"

class FTiffHuffmanDecoder {
 public:
  enum ETree : uint8 { WhiteTerminating, BlackTerminating, WhiteMakeUp, BlackMakeUp, NumTrees };

  FTiffHuffmanDecoder();

  // Rows of Width values each (1 white, 0 black), Rows × Width values in all.
  // An invalid code, an end-of-line code or the end of the input ends its row;
  // the rest of that row stays white.
  std::vector<uint8> Decode(std::span<const uint8> Strip, std::size_t Width, std::size_t Rows) const;

  // Eight values to a byte, the first in the most significant bit, the last byte padded with 0.
  static std::vector<uint8> PackPixels(std::span<const uint8> Values);

  static constexpr uint16 EndOfLine = 3000;

 private:
  struct FNode {
    int32 Child[2] = {-1, -1};
    uint16 Run = 0;
    bool bLeaf = false;
  };

  void BuildTables();
  void InsertCode(ETree Tree, std::string_view Code, uint16 Run);

  std::vector<FNode> Nodes;
  int32 Roots[NumTrees] = {};
};
