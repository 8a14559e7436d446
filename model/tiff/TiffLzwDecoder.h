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

  FTiffLzwDecoder() { InitTable(); }

  // The strip's bytes, at most MaxOutput of them. Ends at the end code, at the
  // end of the input, or at a code the table cannot hold yet.
  std::vector<uint8> Decode(std::span<const uint8> Strip, std::size_t MaxOutput);

 private:
  void InitTable();
  uint16 ReadCode();
  void Append(uint16 Prefix, uint8 Last);
  // Appends the string of Code to Out, cut at MaxOutput.
  void Output(uint16 Code, std::vector<uint8>& Out, std::size_t MaxOutput) const;

  // Entry k: the string of entry Prefix[k] followed by Last[k]; First[k] its
  // first byte and Length[k] its length (0 for the clear and end codes).
  std::array<uint16, MaxTableSize> Prefix{};
  std::array<uint8, MaxTableSize> Last{};
  std::array<uint8, MaxTableSize> First{};
  std::array<uint16, MaxTableSize> Length{};
  std::size_t TableSize = 0;

  std::span<const uint8> Input;
  uint8 CodeWidth = 9;
  uint64 BitPosition = 0;
};
