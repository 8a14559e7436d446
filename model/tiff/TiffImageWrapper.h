#pragma once
// FTiffImageWrapper: the importer's own baseline TIFF decoder, for texture
// files the engine's decoders do not claim. It reads the first image of a file:
// bilevel, greyscale (4 or 8 bits, with or without alpha) and 8-bit RGB or RGBA,
// uncompressed, LZW (with or without the horizontal predictor) or, for bilevel
// images, Modified Huffman; strips in one plane or in separate planes. Pixels
// always come out as 8-bit BGRA.

#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

enum class ERGBFormat : int8 { Invalid = -1, RGBA = 0, BGRA = 1, Gray = 2 };

struct FTiffTagEntry {
  uint64 ValueOffset = 0;  // file position of the value
  uint64 ByteSize = 0;     // count × size of the type
  uint32 Count = 0;
  uint16 Type = 0;
  uint16 Tag = 0;
};

class FTiffImageWrapper {
 public:
  // Takes a copy of the bytes and reads the header and first directory. False
  // when there are no bytes or they are no TIFF; true for a TIFF even when its
  // directory is faulty (GetRaw then fails with LastError).
  bool SetCompressed(const void* Data, int64 Size);
  bool SetRaw(const void* Data, int64 Size, int32 InWidth, int32 InHeight, ERGBFormat InFormat, int32 InBitDepth,
              int32 BytesPerRow = 0);
  bool SetAnimationInfo(int32 InNumFrames, int32 InFramerate);
  std::vector<uint8> GetCompressed(int32 Quality = 0);
  // The decoded pixels, always BGRA with 8 bits, moved into Out. False with
  // LastError set when the image cannot be decoded.
  bool GetRaw(ERGBFormat InFormat, int32 InBitDepth, std::vector<uint8>& Out);

  int32 GetWidth() const { return Width; }
  int32 GetHeight() const { return Height; }
  int32 GetBitDepth() const { return BitDepth; }
  ERGBFormat GetFormat() const { return Format; }
  int32 GetNumFrames() const { return NumFrames; }
  int32 GetFramerate() const { return Framerate; }
  const FString& GetLastError() const { return LastError; }
  bool IsTiff() const { return bIsTiff; }

 private:
  void Reset();
  void SetError(const FString& Message);
  void Uncompress(ERGBFormat InFormat, int32 InBitDepth);

  void ReadHeader();
  bool ReadIfdEntry(uint64 Position);
  bool ApplyEntry(const FTiffTagEntry& Entry);
  uint32 ReadValue(uint64 Position, uint64 Size) const;
  bool ReadSingle(const FTiffTagEntry& Entry, bool bShortOnly, const char* Name, uint32& Out);
  bool ReadArray(const FTiffTagEntry& Entry, bool bShortOnly, const char* Name, std::vector<uint32>& Out);

  // The samples of every row, rows of RowBytes bytes after each other (one
  // plane, or each plane after the other); false with LastError on failure.
  bool DecodeSamples(std::vector<uint8>& Samples, std::size_t& RowBytes, std::size_t& Planes);
  // Decodes one strip into Out, which holds its Rows rows and is zero. The
  // compression is checked before, as strips are decoded on several threads
  // at once.
  void DecodeStrip(std::span<const uint8> Strip, std::size_t RowBytes, std::size_t Rows, class FTiffLzwDecoder& Lzw,
                   std::span<uint8> Out) const;
  void UndoPredictor(std::span<uint8> Rows, std::size_t RowBytes, std::size_t SamplesPerRowPixel) const;
  void ToBGRA(const std::vector<uint8>& Samples, std::size_t RowBytes, std::size_t Planes);
  // Rows [FirstRow, FirstRow + Rows) of RawData from their samples; strips on
  // several threads write their own rows.
  void ToBGRA8Rows(const uint8* Samples, std::size_t RowBytes, std::size_t FirstRow, std::size_t Rows);

  std::vector<uint8> RawData;
  std::vector<uint8> CompressedData;
  ERGBFormat RawFormat = ERGBFormat::Invalid;
  int8 RawBitDepth = 0;
  ERGBFormat Format = ERGBFormat::Invalid;
  int8 BitDepth = 0;
  int32 Width = 0;
  int32 Height = 0;
  int32 NumFrames = 1;
  int32 Framerate = 0;
  FString LastError;
  bool bBigEndian = true;
  bool bIsTiff = false;

  std::vector<FTiffTagEntry> Entries;
  std::vector<uint32> StripOffsets;
  std::vector<uint32> StripByteCounts;
  std::vector<uint32> BitsPerSample;
  uint32 PhotometricInterpretation = 0;
  uint32 Compression = 1;
  uint32 ResolutionUnit = 2;
  uint32 XResolution[2] = {0, 0};
  uint32 YResolution[2] = {0, 0};
  uint32 RowsPerStrip = 0;  // 0: one strip holds every row
  uint64 ColorMapOffset = 0;
  uint32 SamplesPerPixel = 1;
  uint32 ExtraSamples = 0;
  uint32 PlanarConfiguration = 1;
  uint32 Predictor = 1;
  uint32 FillOrder = 1;
  bool bHasWidth = false, bHasHeight = false, bHasPhotometric = false;
};
