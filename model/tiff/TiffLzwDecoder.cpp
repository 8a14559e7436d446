#include "model/tiff/TiffLzwDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Codes most significant bit first. A local object, so that its state stays
// in registers while bytes are written to the output.
class FCodeReader {
 public:
  explicit FCodeReader(std::span<const uint8> Input) : Next(Input.data()), End(Input.data() + Input.size()) {}

  // The next code of Width bits; the end of the input ends the strip as the end code does.
  unsigned Read(unsigned Width) {
    if (Count < Width) {
      if (End - Next >= 4) {
        // Four bytes at once: fewer refills, and fewer of them mispredicted.
        Bits = Bits << 32 | uint32(Next[0]) << 24 | uint32(Next[1]) << 16 | uint32(Next[2]) << 8 | Next[3];
        Next += 4;
        Count += 32;
      } else {
        while (Count < Width && Next != End) {
          Bits = Bits << 8 | *Next++;
          Count += 8;
        }
        if (Count < Width) return FTiffLzwDecoder::EndCode;
      }
    }
    Count -= Width;
    return unsigned(Bits >> Count) & ((1u << Width) - 1);
  }

 private:
  const uint8* Next;
  const uint8* End;
  uint64 Bits = 0;
  unsigned Count = 0;
};

}  // namespace

FTiffLzwDecoder::FTiffLzwDecoder() {
  for (std::size_t Code = 0; Code < 256; ++Code) {
    Table[Code].Last = Table[Code].First = uint8(Code);
    Table[Code].Length = 1;
    Table[Code].Position = 0;  // any bytes of the output: only the last one is its own
  }
}

std::size_t FTiffLzwDecoder::Decode(std::span<const uint8> Strip, std::span<uint8> Out) {
  FCodeReader Reader(Strip);
  // Every strip is written from 9-bit codes on, beginning with a clear code.
  unsigned Width = 9;
  std::size_t Entries = TableSize;
  // The strings of earlier strips' entries stand in another output.
  for (std::size_t Code = 258; Code < Entries; ++Code) Table[Code].Position = NotPlaced;
  uint8* const Base = Out.data();
  const std::size_t Capacity = Out.size();

  const auto Append = [&](unsigned PrefixCode, uint8 LastByte, std::size_t At) {
    // A full table takes no more entries until the next clear code.
    if (Entries >= MaxTableSize) return;
    const FEntry& Before = Table[PrefixCode];
    Table[Entries] = FEntry{At < NotPlaced ? uint32(At) : NotPlaced, uint16(Before.Length + 1),
                            Before.Length ? Before.First : LastByte, LastByte};
    Prefix[Entries] = uint16(PrefixCode);
    ++Entries;
    // The early change: one entry before the width would run out.
    if (Entries == 511)
      Width = 10;
    else if (Entries == 1023)
      Width = 11;
    else if (Entries == 2047)
      Width = 12;
  };
  // Writes the string of Code at At, cut at the end of the output; returns how much it wrote.
  const auto Output = [&](unsigned Code, std::size_t At) -> std::size_t {
    const FEntry& Entry = Table[Code];
    const std::size_t Length = Entry.Length;
    uint8* To = Base + At;
    const std::size_t Chunks = (Length + 7) / 8;
    if (Entry.Position != NotPlaced && Capacity - At >= Chunks * 8) {
      // Written before, ending at or before At, and copied in whole 8-byte
      // chunks, each loaded before it is stored. The last byte is set after:
      // the code being defined ends with its own first byte, not written yet,
      // and a single byte's entry copies from anywhere. Bytes past the string
      // are written over by the next codes or cleared at the end.
      const uint8* From = Base + Entry.Position;
      for (std::size_t Chunk = 0; Chunk < Chunks; ++Chunk) {
        uint64 Bytes;
        std::memcpy(&Bytes, From + Chunk * 8, 8);
        std::memcpy(To + Chunk * 8, &Bytes, 8);
      }
      To[Length - 1] = Entry.Last;
      return Length;
    }
    // Near the end of the output, or a string of an earlier strip: exactly.
    const std::size_t Kept = std::min(Length, Capacity - At);
    if (Entry.Position != NotPlaced && Length > 1) {
      // Forwards, so that the code being defined reads its own first byte back.
      const uint8* From = Base + Entry.Position;
      for (std::size_t I = 0; I < Kept; ++I) To[I] = From[I];
    } else {
      // Written from its end; bytes past the end of the output are walked over.
      unsigned Walk = Code;
      for (std::size_t I = Length; I-- > 0;) {
        if (I < Kept) To[I] = Table[Walk].Last;
        Walk = Prefix[Walk];
      }
    }
    return Kept;
  };

  std::size_t Size = 0;
  unsigned Code = Reader.Read(Width);
  // A strip that does not begin with a clear code first appends its first
  // string to itself, which stands nowhere whole in the output.
  unsigned Old = Code;
  std::size_t OldAt = NotPlaced;
  while (Code != EndCode && Size < Capacity) {
    const std::size_t At = Size;
    if (Code == ClearCode) {
      Entries = 258;
      Width = 9;
      Code = Reader.Read(Width);
      if (Code == EndCode || Code >= Entries) break;
      Size += Output(Code, At);
    } else if (Code < Entries) {
      Size += Output(Code, At);
      // The new entry's string is Old's, which stands at OldAt, and the byte after it.
      if (Table[Old].Length) Append(Old, Table[Code].First, OldAt);
    } else if (Code == Entries && Table[Old].Length) {
      // The code being defined: the previous string and its own first byte.
      Append(Old, Table[Old].First, OldAt);
      Size += Output(Code, At);
    } else {
      break;
    }
    Old = Code;
    OldAt = At;
    Code = Reader.Read(Width);
  }
  TableSize = Entries;
  // Chunks may have written past the last string.
  if (Size < Capacity) std::memset(Base + Size, 0, Capacity - Size);
  return Size;
}

std::vector<uint8> FTiffLzwDecoder::Decode(std::span<const uint8> Strip, std::size_t MaxOutput) {
  std::vector<uint8> Out(MaxOutput);
  Out.resize(Decode(Strip, std::span<uint8>(Out)));
  return Out;
}
