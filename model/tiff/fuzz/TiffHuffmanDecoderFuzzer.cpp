// libFuzzer target: any bytes as a Modified Huffman strip.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/tiff/TiffHuffmanDecoder.h"

// The first byte picks a width from 1 to 4081 and the second 0 to 31 rows; the output must hold
// exactly one byte per pixel.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const std::size_t Width = std::size_t(Data[0]) * 16 + 1, Rows = Data[1] % 32;
  static const FTiffHuffmanDecoder Decoder;
  if (Decoder.Decode(std::span<const uint8>(Data + 2, Size - 2), Width, Rows).size() != Width * Rows) __builtin_trap();
  return 0;
}
