#include "model/tiff/TiffLzwDecoder.h"

#include <algorithm>

void FTiffLzwDecoder::InitTable() {
  for (std::size_t Code = 0; Code < 256; ++Code) {
    Prefix[Code] = 0;
    Last[Code] = First[Code] = uint8(Code);
    Length[Code] = 1;
  }
  Length[ClearCode] = Length[EndCode] = 0;
  TableSize = 258;
  CodeWidth = 9;
}

uint16 FTiffLzwDecoder::ReadCode() {
  // The end of the input ends the strip as the end code does.
  if (BitPosition + CodeWidth > uint64(Input.size()) * 8) return EndCode;
  uint32 Bits = 0;
  const std::size_t Byte = std::size_t(BitPosition / 8);
  const unsigned Offset = unsigned(BitPosition % 8);
  const std::size_t Needed = (Offset + CodeWidth + 7) / 8;
  for (std::size_t I = 0; I < 3; ++I) Bits = Bits << 8 | (I < Needed ? Input[Byte + I] : 0u);
  BitPosition += CodeWidth;
  return uint16((Bits >> (24 - Offset - CodeWidth)) & ((1u << CodeWidth) - 1));
}

void FTiffLzwDecoder::Append(uint16 PrefixCode, uint8 LastByte) {
  // A full table takes no more entries until the next clear code.
  if (TableSize >= MaxTableSize) return;
  Prefix[TableSize] = PrefixCode;
  Last[TableSize] = LastByte;
  First[TableSize] = Length[PrefixCode] ? First[PrefixCode] : LastByte;
  Length[TableSize] = uint16(Length[PrefixCode] + 1);
  ++TableSize;
  // The early change: one entry before the width would run out.
  if (TableSize == 511)
    CodeWidth = 10;
  else if (TableSize == 1023)
    CodeWidth = 11;
  else if (TableSize == 2047)
    CodeWidth = 12;
}

void FTiffLzwDecoder::Output(uint16 Code, std::vector<uint8>& Out, std::size_t MaxOutput) const {
  const std::size_t Size = Length[Code];
  const std::size_t Start = Out.size();
  if (Size == 0 || Start >= MaxOutput) return;
  const std::size_t Kept = std::min(Size, MaxOutput - Start);
  Out.resize(Start + Kept);
  // The string is written from its end; bytes past MaxOutput are walked over.
  uint16 At = Code;
  for (std::size_t I = Size; I-- > 0;) {
    if (I < Kept) Out[Start + I] = Last[At];
    At = Prefix[At];
  }
}

std::vector<uint8> FTiffLzwDecoder::Decode(std::span<const uint8> Strip, std::size_t MaxOutput) {
  Input = Strip;
  BitPosition = 0;
  // Every strip is written from 9-bit codes on, beginning with a clear code.
  CodeWidth = 9;
  std::vector<uint8> Out;
  Out.reserve(std::min<std::size_t>(MaxOutput, Strip.size() * 4));

  uint16 Code = ReadCode();
  uint16 Old = Code;
  while (Code != EndCode && Out.size() < MaxOutput) {
    if (Code == ClearCode) {
      InitTable();
      Code = ReadCode();
      if (Code == EndCode) break;
      if (Code >= TableSize) break;
      Output(Code, Out, MaxOutput);
    } else if (Code < TableSize) {
      Output(Code, Out, MaxOutput);
      if (Length[Old]) Append(Old, First[Code]);
    } else if (Code == TableSize && Length[Old]) {
      // The code being defined: the previous string and its own first byte.
      Append(Old, First[Old]);
      Output(Code, Out, MaxOutput);
    } else {
      break;
    }
    Old = Code;
    Code = ReadCode();
  }
  Input = {};
  return Out;
}
