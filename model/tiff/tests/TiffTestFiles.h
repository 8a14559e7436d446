#pragma once
// TIFF files for the decoder tests: a small writer for hand-made directories,
// Debian's tiffcp to re-encode them, and libtiff's own decode to compare with.

#include <optional>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::test::tiff {

struct FTiffField {
  uint16 Tag = 0;
  uint16 Type = 3;  // SHORT
  std::vector<uint32> Values;
  // Set: the count written instead of the number of values.
  std::optional<uint32> Count;
  // Set: the value field holds this position instead of the values.
  std::optional<uint32> ValuePosition;
};

// A TIFF with one directory whose image data is Strips, one after another
// from offset 8; StripOffsets and StripByteCounts are added unless Fields has them.
std::vector<uint8> MakeTiff(bool bBigEndian, std::vector<FTiffField> Fields,
                            const std::vector<std::vector<uint8>>& Strips);

// The fields of an uncompressed, single-strip image.
std::vector<FTiffField> BaselineFields(uint32 Width, uint32 Height, uint32 Photometric,
                                       const std::vector<uint32>& BitsPerSample);

// Pseudo-random bytes, the same for the same seed.
std::vector<uint8> NoiseBytes(std::size_t Size, uint32 Seed);

// libtiff's decode of a file as BGRA, top row first; empty when libtiff refuses it.
std::vector<uint8> LibtiffBGRA(const FString& Path, int32& Width, int32& Height);

// Runs tiffcp with Options from In to Out; false when it failed.
bool RunTiffcp(const std::vector<FString>& Options, const FString& In, const FString& Out);

// Writes a bilevel image (one byte per pixel, nonzero black) with libtiff,
// Modified Huffman compressed (compression 2); false when libtiff cannot.
bool WriteModifiedHuffmanTiff(const FString& Path, const std::vector<uint8>& Pixels, uint32 Width, uint32 Height,
                              uint32 RowsPerStrip);

}  // namespace kelvo::test::tiff
