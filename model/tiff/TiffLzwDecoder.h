#pragma once
// FTiffLzwDecoder: TIFF's LZW (compression 5), codes most significant bit first
// with the early width change. The string table carries over from one strip
// to the next until a clear code resets it, as TIFF strips each begin with one.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/Types.h"

class FTiffLzwDecoder {
 public:
  static constexpr uint16 ClearCode = 256;
  static constexpr uint16 EndCode = 257;
  static constexpr std::size_t MaxTableSize = 4096;

  FTiffLzwDecoder();

  // Decodes the strip into Out and returns how many bytes it wrote; the rest
  // of Out is cleared. Ends at the end code, at the end of the input, at a
  // code the table cannot hold yet, or when Out is full.
  std::size_t Decode(std::span<const uint8> Strip, std::span<uint8> Out);
  // The strip's bytes, at most MaxOutput of them.
  std::vector<uint8> Decode(std::span<const uint8> Strip, std::size_t MaxOutput);

 private:
  static constexpr uint32 NotPlaced = ~uint32(0);

  // Entry k: the string of entry Prefix[k] followed by Last; First is its
  // first byte and Length its length (0 for the clear and end codes). An
  // entry made in this output mostly knows where its string already stands in
  // it (Position), so that it is copied rather than walked; a single byte's
  // entry points at the output's start. What every code reads is 8 bytes an
  // entry, so the table stays within a first-level cache.
  struct FEntry {
    uint32 Position = NotPlaced;
    uint16 Length = 0;
    uint8 First = 0;
    uint8 Last = 0;
  };
  std::array<FEntry, MaxTableSize> Table{};
  std::array<uint16, MaxTableSize> Prefix{};
  std::size_t TableSize = 258;
};
