/*
 * Reads a TIFF image held in memory and turns it into 8-bit BGRA pixels. SetCompressed copies the
 * bytes, checks the header and collects the directory's tags into members, but decodes nothing.
 * GetRaw then starts Uncompress, which refuses unsupported layouts before DecodeSamples unpacks
 * the strips. One plane of 8-bit samples goes to BGRA strip by strip, while other layouts are
 * gathered whole and converted at the end. Faults are not thrown: the first message stays in
 * LastError, and GetRaw answers false while one is there.
 */
#include "model/tiff/TiffImageWrapper.h"

#include <algorithm>
#include <cstring>

#include "engine/image/ImageFormats/DecodedImage.h"
#include "engine/tasks/ParallelFor.h"
#include "model/tiff/TiffHuffmanDecoder.h"
#include "model/tiff/TiffLzwDecoder.h"

namespace {

// TIFF's own tag numbers, compared with those in the file, so they cannot be renumbered.
enum : uint16 {
  TagImageWidth = 256,
  TagImageLength = 257,
  TagBitsPerSample = 258,
  TagCompression = 259,
  TagPhotometric = 262,
  TagFillOrder = 266,
  TagStripOffsets = 273,
  TagSamplesPerPixel = 277,
  TagRowsPerStrip = 278,
  TagStripByteCounts = 279,
  TagXResolution = 282,
  TagYResolution = 283,
  TagPlanarConfiguration = 284,
  TagResolutionUnit = 296,
  TagPredictor = 317,
  TagColorMap = 320,
  TagExtraSamples = 338,
};

enum : uint16 { TypeShort = 3, TypeLong = 4, TypeRational = 5 };

// Keeps the row size computed in DecodeSamples small enough to multiply without overflow.
constexpr uint32 MaxSamplesPerPixel = 16;

// Bytes taken by one value of a TIFF field type. Zero marks an unknown type, which ReadIfdEntry
// relies on to skip the entry.
uint64 TypeSize(uint16 Type) {
  switch (Type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

// True means only that the header is a TIFF header. A faulty directory still returns true; its
// fault waits in LastError and makes GetRaw fail.
bool FTiffImageWrapper::SetCompressed(const void* Data, int64 Size) {
  if (!Data || Size <= 0) return false;
  Reset();
  RawData.clear();
  const auto* Bytes = static_cast<const uint8*>(Data);
  CompressedData.assign(Bytes, Bytes + Size);
  bIsTiff = false;
  // The header is 8 bytes: the byte order mark, the number 42 and the offset of the directory.
  if (CompressedData.size() < 8) return false;
  if (CompressedData[0] == 'M' && CompressedData[1] == 'M')
    bBigEndian = true;
  else if (CompressedData[0] == 'I' && CompressedData[1] == 'I')
    bBigEndian = false;
  else
    return false;
  // ReadValue depends on bBigEndian, so the byte order has to be settled first.
  if (ReadValue(2, 2) != 42) return false;
  bIsTiff = true;
  ReadHeader();
  return true;
}

// Stores pixels as they are, with their format and depth, so that a GetRaw asking for the same two
// gets them back undecoded. Null data or a size of zero or less leaves an empty buffer.
bool FTiffImageWrapper::SetRaw(const void* Data, int64 Size, int32 InWidth, int32 InHeight, ERGBFormat InFormat,
                               int32 InBitDepth, int32 BytesPerRow) {
  (void)BytesPerRow;
  Reset();
  CompressedData.clear();
  const auto* Bytes = static_cast<const uint8*>(Data);
  RawData.assign(Bytes, Bytes + (Data && Size > 0 ? Size : 0));
  RawFormat = InFormat;
  RawBitDepth = int8(InBitDepth);
  Width = InWidth;
  Height = InHeight;
  return true;
}

bool FTiffImageWrapper::SetAnimationInfo(int32 InNumFrames, int32 InFramerate) {
  NumFrames = InNumFrames;
  Framerate = InFramerate;
  return true;
}

std::vector<uint8> FTiffImageWrapper::GetCompressed(int32 Quality) {
  (void)Quality;
  LastError.clear();
  // Nothing is ever encoded: the bytes given are what there is.
  return CompressedData;
}

// Out is written only on success. The pixels are moved out and not copied, so asking a TIFF again
// decodes it again.
bool FTiffImageWrapper::GetRaw(ERGBFormat InFormat, int32 InBitDepth, std::vector<uint8>& Out) {
  if (!LastError.empty()) return false;  // a faulty directory stays faulty
  Uncompress(InFormat, InBitDepth);
  if (!LastError.empty()) return false;
  Out = std::move(RawData);
  RawData.clear();
  return true;
}

// Leaves both byte buffers alone: each caller clears or fills CompressedData and RawData itself,
// after this call.
void FTiffImageWrapper::Reset() {
  LastError.clear();
  RawFormat = Format = ERGBFormat::Invalid;
  RawBitDepth = BitDepth = 0;
  Width = Height = 0;
  NumFrames = 1;
  Framerate = 0;
}

void FTiffImageWrapper::SetError(const FString& Message) {
  // The first fault is the one that counts; later ones follow from it.
  if (LastError.empty()) LastError = Message;
}

// Reads up to four bytes in the file's byte order. A range that leaves the file gives 0, so
// callers that must tell a real 0 from a missing value check the range first.
uint32 FTiffImageWrapper::ReadValue(uint64 Position, uint64 Size) const {
  Size = std::min<uint64>(Size, 4);
  if (Position > CompressedData.size() || Size > CompressedData.size() - Position) return 0;
  uint32 Value = 0;
  for (uint64 I = 0; I < Size; ++I) {
    // Takes the most significant byte first in either order. For the little-endian bytes 42, 0 it
    // reads the second and then the first, giving 0 * 256 + 42 = 42.
    const uint8 Byte = CompressedData[std::size_t(Position + (bBigEndian ? I : Size - 1 - I))];
    Value = Value << 8 | Byte;
  }
  return Value;
}

void FTiffImageWrapper::ReadHeader() {
  const uint64 Directory = ReadValue(4, 4);
  const uint64 FileSize = CompressedData.size();
  // The sums are 64-bit, so an offset near the top of the 32-bit range cannot wrap round and pass.
  if (Directory + 2 > FileSize) return SetError("Image File Directory outside of the file");
  const uint64 Count = ReadValue(Directory, 2);
  // An entry takes 12 bytes after the 2-byte count: a directory at 8 with 3 entries needs 8 + 2 +
  // 36 = 46 bytes.
  if (Directory + 2 + 12 * Count > FileSize) return SetError("Image File Directory outside of the file");
  Entries.reserve(std::size_t(Count));
  for (uint64 I = 0; I < Count; ++I) ReadIfdEntry(Directory + 2 + 12 * I);
  // Entries are applied in file order and the first faulty one ends it, so the tags after it keep
  // the values they had.
  for (const FTiffTagEntry& Entry : Entries)
    if (!ApplyEntry(Entry)) return;
}

bool FTiffImageWrapper::ReadIfdEntry(uint64 Position) {
  FTiffTagEntry Entry;
  Entry.Tag = uint16(ReadValue(Position, 2));
  Entry.Type = uint16(ReadValue(Position + 2, 2));
  Entry.Count = ReadValue(Position + 4, 4);
  const uint64 Size = TypeSize(Entry.Type);
  // An entry of a type TIFF does not define cannot be read; it is skipped.
  if (Size == 0) return false;
  Entry.ByteSize = uint64(Entry.Count) * Size;
  // A value of up to 4 bytes sits in the entry itself, a longer one at the offset stored there.
  // Two shorts take 4 bytes and stay inside; three take 6 and lie elsewhere. The offset is not
  // checked here but in ApplyEntry.
  Entry.ValueOffset = Entry.ByteSize > 4 ? uint64(ReadValue(Position + 8, 4)) : Position + 8;
  Entries.push_back(Entry);
  return true;
}

// Reads a tag that holds one number, short or, unless bShortOnly, long. A count of 0 reads as 0,
// and Out is untouched on failure. ApplyEntry must have checked the range first, as ReadValue
// would hide a bad one behind a 0.
bool FTiffImageWrapper::ReadSingle(const FTiffTagEntry& Entry, bool bShortOnly, const char* Name, uint32& Out) {
  if (Entry.Type != TypeShort && (bShortOnly || Entry.Type != TypeLong)) {
    SetError(FString("Invalid Type for ") + Name);
    return false;
  }
  if (Entry.Count > 1) {
    SetError(FString("Invalid Count for ") + Name);
    return false;
  }
  Out = Entry.Count == 0 ? 0 : ReadValue(Entry.ValueOffset, Entry.ByteSize);
  return true;
}

// Reads a list of numbers, replacing what Out held, so a repeated tag counts by its last entry.
bool FTiffImageWrapper::ReadArray(const FTiffTagEntry& Entry, bool bShortOnly, const char* Name,
                                  std::vector<uint32>& Out) {
  if (Entry.Type != TypeShort && (bShortOnly || Entry.Type != TypeLong)) {
    SetError(FString("Invalid Type for ") + Name);
    return false;
  }
  const uint64 Step = TypeSize(Entry.Type);
  Out.clear();
  // The count is bounded by the file's size, because ApplyEntry has already checked that all the
  // values lie inside it.
  Out.reserve(Entry.Count);
  for (uint64 K = 0; K < Entry.Count; ++K) Out.push_back(ReadValue(Entry.ValueOffset + Step * K, Step));
  return true;
}

bool FTiffImageWrapper::ApplyEntry(const FTiffTagEntry& Entry) {
  // This first switch checks the data range of the tags used below. A tag added to the second
  // switch must be listed here too, or it returns at the default and is never applied.
  switch (Entry.Tag) {
    case TagImageWidth:
    case TagImageLength:
    case TagBitsPerSample:
    case TagCompression:
    case TagPhotometric:
    case TagFillOrder:
    case TagStripOffsets:
    case TagSamplesPerPixel:
    case TagRowsPerStrip:
    case TagStripByteCounts:
    case TagXResolution:
    case TagYResolution:
    case TagPlanarConfiguration:
    case TagResolutionUnit:
    case TagPredictor:
    case TagExtraSamples: {
      // Sizes are 64-bit, so no count can wrap them past the end of the file.
      const uint64 FileSize = CompressedData.size();
      // The offset is compared first so that the subtraction cannot go below zero.
      if (Entry.ValueOffset > FileSize || Entry.ByteSize > FileSize - Entry.ValueOffset) {
        SetError("Tag data outside of the file: " + std::to_string(Entry.Tag));
        return false;
      }
      break;
    }
    default:
      return true;  // other tags change nothing here
  }
  uint32 Value = 0;
  switch (Entry.Tag) {
    case TagImageWidth:
      if (!ReadSingle(Entry, false, "Image Width", Value)) return false;
      // Capped at the largest int32, as a bigger number would turn negative in the conversion.
      Width = int32(std::min<uint32>(Value, 0x7FFFFFFF));
      bHasWidth = true;
      return true;
    case TagImageLength:
      if (!ReadSingle(Entry, false, "Image Length", Value)) return false;
      Height = int32(std::min<uint32>(Value, 0x7FFFFFFF));
      bHasHeight = true;
      return true;
    case TagBitsPerSample:
      return ReadArray(Entry, true, "BitsPerSample", BitsPerSample);
    case TagCompression:
      return ReadSingle(Entry, true, "Compression Type", Compression);
    case TagPhotometric:
      bHasPhotometric = ReadSingle(Entry, true, "Photometric Interpretation", PhotometricInterpretation);
      return bHasPhotometric;
    case TagFillOrder:
      return ReadSingle(Entry, true, "FillOrder", FillOrder);
    case TagStripOffsets:
      return ReadArray(Entry, false, "StripOffsets", StripOffsets);
    case TagSamplesPerPixel:
      return ReadSingle(Entry, true, "SamplesPerPixel", SamplesPerPixel);
    case TagRowsPerStrip:
      return ReadSingle(Entry, false, "RowsPerStrip", RowsPerStrip);
    case TagStripByteCounts:
      return ReadArray(Entry, false, "StripByteCounts", StripByteCounts);
    case TagXResolution:
    case TagYResolution: {
      const char* Name = Entry.Tag == TagXResolution ? "XResolution" : "YResolution";
      if (Entry.Type != TypeRational) return SetError(FString("Invalid Type for ") + Name), false;
      if (Entry.Count > 1) return SetError(FString("Invalid Count for ") + Name), false;
      uint32* Target = Entry.Tag == TagXResolution ? XResolution : YResolution;
      // A rational is two longs: the numerator goes to the first element, the denominator to the
      // second.
      Target[0] = Entry.Count ? ReadValue(Entry.ValueOffset, 4) : 0;
      Target[1] = Entry.Count ? ReadValue(Entry.ValueOffset + 4, 4) : 0;
      return true;
    }
    case TagPlanarConfiguration:
      return ReadSingle(Entry, true, "Planar Configuration", PlanarConfiguration);
    case TagResolutionUnit:
      return ReadSingle(Entry, true, "Resolution Unit", ResolutionUnit);
    case TagPredictor:
      return ReadSingle(Entry, true, "Predictor", Predictor);
    case TagExtraSamples: {
      // One value per extra sample; the first says what the alpha sample is.
      std::vector<uint32> Values;
      if (!ReadArray(Entry, true, "ExtraSamples", Values)) return false;
      ExtraSamples = Values.empty() ? 0 : Values.front();
      return true;
    }
    default:
      return true;
  }
}

// Checks everything the decoding steps take for granted, then runs them. The steps after these
// checks rely on sizes above zero, one bit depth for all samples and a known compression, so a
// newly supported layout needs both a looser check here and code below.
void FTiffImageWrapper::Uncompress(ERGBFormat InFormat, int32 InBitDepth) {
  // Pixels from SetRaw that already match the request need no decoding.
  if (!RawData.empty() && InFormat == RawFormat && InBitDepth == RawBitDepth) return;
  if (!bIsTiff) return SetError("No TIFF data");
  RawData.clear();

  if (!bHasWidth || !bHasHeight || Width <= 0 || Height <= 0) return SetError("Invalid Image Dimensions");
  // Limits that keep every size below within 64 bits and memory within reason.
  if (Width > kelvo::image::MaxImageDimension || Height > kelvo::image::MaxImageDimension ||
      int64(Width) * Height > kelvo::image::MaxImagePixels)
    return SetError("Image Too Large");
  if (BitsPerSample.empty()) return SetError("Missing BitsPerSample");
  if (SamplesPerPixel == 0 || SamplesPerPixel > MaxSamplesPerPixel) return SetError("Unsupported number of Samples");
  // The first depth is used for every sample, which is why any differing one is refused.
  const uint32 Bits = BitsPerSample.front();
  for (uint32 Other : BitsPerSample)
    if (Other != Bits) return SetError("Samples of different bit depths Not Supported");
  if (FillOrder != 1) return SetError("FillOrder Not Supported: " + std::to_string(FillOrder));

  const bool bRgb = PhotometricInterpretation == 2;
  switch (PhotometricInterpretation) {
    case 0:
    case 1:
      break;
    case 2:
      if (Bits != 8) return SetError("Unsupported bitDepth For an RGB Image");
      if (SamplesPerPixel < 3) return SetError("Unsupported number of Samples For an RGB Image");
      break;
    case 3:
      return SetError("Color Palette Images Not Supported");
    default:
      return SetError("Photometric Interpretation Not Supported: " + std::to_string(PhotometricInterpretation));
  }
  // Sample in ToBGRA can widen only these depths; its default branch treats what is neither 8 nor
  // 4 as single bits.
  if (!bRgb && Bits != 1 && Bits != 4 && Bits != 8) return SetError("Unsupported bitDepth For a Greyscale Image");

  switch (Compression) {
    case 1:
    case 5:
      break;
    case 2:
      if (bRgb) return SetError("Huffman Compression Not Supported for RGB Images");
      // The Huffman decoder yields one black or white value per pixel, so only one sample of one
      // bit fits.
      if (Bits != 1 || SamplesPerPixel != 1) return SetError("CCITT compression Not Supported");
      break;
    case 32773:
      return SetError(bRgb ? "Packbits Compression Not Supported for RGB Images"
                           : "PackBits Compression Not Supported");
    default:
      return SetError("Undefined Compression: " + std::to_string(Compression));
  }
  // UndoPredictor adds whole bytes, so differencing is taken only for 8-bit samples.
  if (Predictor != 1 && (Predictor != 2 || Bits != 8))
    return SetError("Predictor Not Supported: " + std::to_string(Predictor));
  // Separate planes are read one byte per pixel in ToBGRA, so they too need 8-bit samples.
  if (PlanarConfiguration != 1 && (PlanarConfiguration != 2 || Bits != 8))
    return SetError("Planar Configuration Not Supported: " + std::to_string(PlanarConfiguration));

  std::vector<uint8> Samples;
  std::size_t RowBytes = 0, Planes = 1;
  if (!DecodeSamples(Samples, RowBytes, Planes)) return;
  // The common layout went straight from each strip to BGRA.
  if (Samples.empty() && !RawData.empty()) return;
  ToBGRA(Samples, RowBytes, Planes);
}

// Locates every strip and checks it against the file before decoding any of them. On success the
// result is in one of two places: RawData as finished BGRA with Samples empty, or Samples as
// unpacked rows that ToBGRA has yet to convert.
bool FTiffImageWrapper::DecodeSamples(std::vector<uint8>& Samples, std::size_t& RowBytes, std::size_t& Planes) {
  const std::size_t W = std::size_t(Width), H = std::size_t(Height);
  const std::size_t Bits = BitsPerSample.front();
  Planes = PlanarConfiguration == 2 ? SamplesPerPixel : 1;
  const std::size_t PixelSamples = SamplesPerPixel / Planes;
  // Rows are padded to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 = 2 bytes.
  RowBytes = (W * PixelSamples * Bits + 7) / 8;
  // Zero rows per strip is read as one strip for the whole image, and larger values are cut to the
  // height. Rows is therefore at least 1, which the division below needs.
  const std::size_t Rows = RowsPerStrip == 0 ? H : std::min<std::size_t>(RowsPerStrip, H);
  // Rounds up: 10 rows in strips of 4 make (10 + 3) / 4 = 3 strips, the last with 2 rows.
  const std::size_t StripsPerPlane = (H + Rows - 1) / Rows;
  // With separate planes the strips of the first plane are listed first, then those of the next,
  // so each plane needs its full number.
  if (StripOffsets.size() < StripsPerPlane * Planes) return SetError("Fewer StripOffsets than the image needs"), false;
  if (StripByteCounts.size() < StripOffsets.size()) return SetError("Fewer StripByteCounts than StripOffsets"), false;

  // One plane of 8-bit samples: each strip is decoded into a buffer of its
  // own that stays in cache and is turned into BGRA rows at once. Otherwise
  // rows that no strip fills stay zero; each strip is decoded in its place.
  const bool bDirect = Planes == 1 && Bits == 8;
  if (bDirect) {
    Samples.clear();
    RawData.assign(W * H * 4, 0);
  } else {
    Samples.assign(Planes * H * RowBytes, 0);
  }
  struct FStrip {
    std::span<const uint8> Bytes;
    std::span<uint8> Out;
    std::size_t Rows;
    std::size_t FirstRow;
  };
  std::vector<FStrip> Strips;
  Strips.reserve(StripsPerPlane * Planes);
  // One strip that does not begin with the clear code is enough to make all LZW strips decode in
  // order.
  bool bEachStartsClear = true;
  for (std::size_t Plane = 0; Plane < Planes; ++Plane) {
    for (std::size_t S = 0; S < StripsPerPlane; ++S) {
      const std::size_t Index = Plane * StripsPerPlane + S;
      const uint64 Offset = StripOffsets[Index], Count = StripByteCounts[Index];
      if (Offset > CompressedData.size() || Count > CompressedData.size() - Offset)
        return SetError("Strip outside of the file: " + std::to_string(Index)), false;
      const std::size_t FirstRow = S * Rows;
      const std::size_t StripRows = std::min(Rows, H - FirstRow);
      // Both spans point into vectors, so neither CompressedData nor Samples may be resized until
      // the strips are decoded.
      const std::span<const uint8> Bytes(CompressedData.data() + Offset, std::size_t(Count));
      const std::span<uint8> Out =
          bDirect ? std::span<uint8>()
                  : std::span<uint8>(Samples.data() + (Plane * H + FirstRow) * RowBytes, StripRows * RowBytes);
      Strips.push_back({Bytes, Out, StripRows, FirstRow});
      // The 9-bit clear code 256 first: the strip needs nothing of the one before.
      bEachStartsClear = bEachStartsClear && Bytes.size() >= 2 && Bytes[0] == 0x80 && (Bytes[1] & 0x80) == 0;
    }
  }
  if (Compression != 1 && Compression != 2 && Compression != 5)
    return SetError("Undefined Compression: " + std::to_string(Compression)), false;
  // LZW strips that each start afresh, and the other compressions, are
  // independent: they are decoded in runs on the thread pool. A strip that
  // goes on with the table of the one before is decoded in order.
  const bool bIndependent = Compression != 5 || bEachStartsClear;
  constexpr std::size_t BytesPerRun = std::size_t(1) << 18;
  const std::size_t StripBytes = std::max<std::size_t>(1, Rows * RowBytes);
  // Groups strips into runs of about 262144 decoded bytes: strips of 4096 bytes go 64 to a run,
  // larger than the limit one by one. Strips that depend on each other form a single run, so one
  // decoder sees them in order.
  const std::size_t RunStrips = bIndependent ? std::max<std::size_t>(1, BytesPerRun / StripBytes) : Strips.size();
  kelvo::tasks::ParallelForChunks(Strips.size(), RunStrips, [&](std::size_t Begin, std::size_t End) {
    // Each run has its own decoder and buffer, and each strip writes only its own rows, so the
    // runs share nothing they write and need no lock.
    FTiffLzwDecoder Lzw;
    std::vector<uint8> Buffer(bDirect ? Rows * RowBytes : 0);
    for (std::size_t I = Begin; I < End; ++I) {
      const FStrip& Strip = Strips[I];
      if (!bDirect) {
        DecodeStrip(Strip.Bytes, RowBytes, Strip.Rows, Lzw, Strip.Out);
        continue;
      }
      const std::span<uint8> Out(Buffer.data(), Strip.Rows * RowBytes);
      // The buffer is reused, so a strip that decodes short would otherwise show pixels of the one
      // before it.
      std::fill(Out.begin(), Out.end(), uint8(0));
      DecodeStrip(Strip.Bytes, RowBytes, Strip.Rows, Lzw, Out);
      ToBGRA8Rows(Out.data(), RowBytes, Strip.FirstRow, Strip.Rows);
    }
  });
  return true;
}

// Unpacks one strip into Out, which the caller has zeroed: whatever the strip does not fill stays
// zero. Lzw comes from the caller because its table may have to carry over to the next strip.
void FTiffImageWrapper::DecodeStrip(std::span<const uint8> Strip, std::size_t RowBytes, std::size_t Rows,
                                    FTiffLzwDecoder& Lzw, std::span<uint8> Out) const {
  switch (Compression) {
    case 1:
      // A strip longer than its rows is cut and a shorter one leaves the rest of Out as it was.
      std::memcpy(Out.data(), Strip.data(), std::min(Strip.size(), Out.size()));
      break;
    case 5:
      Lzw.Decode(Strip, Out);
      // The distance between equal samples is one whole pixel, but a separate plane holds a single
      // sample per pixel, hence 1.
      if (Predictor == 2) UndoPredictor(Out, RowBytes, PlanarConfiguration == 2 ? 1 : SamplesPerPixel);
      break;
    case 2: {
      // White runs are white whatever the photometric interpretation says.
      const std::vector<uint8> Values = FTiffHuffmanDecoder().Decode(Strip, std::size_t(Width), Rows);
      // The bit that will read as white in ToBGRA. With photometric 0 the black pixels get the set
      // bits, and the inversion there turns 255 into 0. Pixel 10 of a row is bit 0x80 >> 2 = 0x20
      // of its second byte.
      const uint8 WhiteBit = PhotometricInterpretation == 1 ? 1 : 0;
      for (std::size_t Row = 0; Row < Rows; ++Row)
        for (std::size_t X = 0; X < std::size_t(Width); ++X)
          if ((Values[Row * std::size_t(Width) + X] != 0) == (WhiteBit == 1))
            Out[Row * RowBytes + X / 8] |= uint8(0x80 >> (X % 8));
      break;
    }
    default:
      // Refused before any strip is decoded.
      break;
  }
}

namespace {

// Horizontal differencing undone for one row: each sample was stored as the
// change from the same sample of the pixel before it. The running sums stay
// in registers for the usual pixel sizes.
template <std::size_t TStride>
void UndoRowPredictor(uint8* Row, std::size_t RowBytes, std::size_t Stride) {
  // A TStride of 0 is the general form that takes its distance from Stride. Sums wrap at 256, as
  // the differences did: 250 + 10 gives 4.
  if constexpr (TStride == 0) {
    for (std::size_t I = Stride; I < RowBytes; ++I) Row[I] = uint8(Row[I] + Row[I - Stride]);
  } else {
    if (RowBytes < TStride) return;
    uint8 Sum[TStride];
    for (std::size_t K = 0; K < TStride; ++K) Sum[K] = Row[K];
    std::size_t I = TStride;
    for (; I + TStride <= RowBytes; I += TStride)
      for (std::size_t K = 0; K < TStride; ++K) Row[I + K] = Sum[K] = uint8(Sum[K] + Row[I + K]);
    // Adds up bytes left after the last whole pixel; rows made of whole pixels have none.
    for (std::size_t K = 0; I < RowBytes; ++I, ++K) Row[I] = uint8(Row[I] + Row[I - TStride]);
  }
}

}  // namespace

// Works row by row because the differences start afresh in each: the first pixel of a row is
// stored as it is.
void FTiffImageWrapper::UndoPredictor(std::span<uint8> Rows, std::size_t RowBytes, std::size_t Stride) const {
  for (std::size_t Start = 0; Start + RowBytes <= Rows.size(); Start += RowBytes) {
    uint8* Row = Rows.data() + Start;
    switch (Stride) {
      case 1:
        UndoRowPredictor<1>(Row, RowBytes, Stride);
        break;
      case 3:
        UndoRowPredictor<3>(Row, RowBytes, Stride);
        break;
      case 4:
        UndoRowPredictor<4>(Row, RowBytes, Stride);
        break;
      default:
        UndoRowPredictor<0>(Row, RowBytes, Stride);
        break;
    }
  }
}

// Converts the layouts that were gathered whole: separate planes, and 1-bit or 4-bit grey. It
// needs Samples to hold all the rows of all the planes.
void FTiffImageWrapper::ToBGRA(const std::vector<uint8>& Samples, std::size_t RowBytes, std::size_t Planes) {
  const std::size_t W = std::size_t(Width), H = std::size_t(Height);
  const std::size_t Bits = BitsPerSample.front();
  const std::size_t Spp = SamplesPerPixel;
  // Sample K of pixel X in row Y, widened to 8 bits.
  const auto Sample = [&](std::size_t Y, std::size_t X, std::size_t K) -> uint8 {
    // Planes lie one after another. With 2 rows of 3 bytes, sample 1 of pixel 2 in row 1 is at (1
    // * 2 + 1) * 3 + 2 = 11.
    if (Planes > 1) return Samples[(K * H + Y) * RowBytes + X];
    const uint8* Row = Samples.data() + Y * RowBytes;
    const std::size_t Index = X * Spp + K;
    switch (Bits) {
      case 8:
        return Row[Index];
      case 4:
        // The first of two samples is in the high half of the byte. Multiplying by 17 spreads 0 to
        // 15 over the full range: 10 becomes 170 and 15 becomes 255.
        return uint8(((Row[Index / 2] >> (Index % 2 ? 0 : 4)) & 0x0F) * 17);
      default:
        return (Row[Index / 8] >> (7 - Index % 8)) & 1 ? 255 : 0;
    }
  };
  RawData.resize(W * H * 4);
  // One plane of 8-bit samples never comes here: DecodeSamples turns it
  // into BGRA strip by strip.
  uint8* Out = RawData.data();
  for (std::size_t Y = 0; Y < H; ++Y) {
    for (std::size_t X = 0; X < W; ++X, Out += 4) {
      if (PhotometricInterpretation == 2) {
        Out[0] = Sample(Y, X, 2);
        Out[1] = Sample(Y, X, 1);
        Out[2] = Sample(Y, X, 0);
        // A fourth sample is taken as alpha, and further ones are ignored. Without one the pixel
        // is opaque.
        Out[3] = Spp >= 4 ? Sample(Y, X, 3) : 255;
      } else {
        // WhiteIsZero stores the complement.
        const uint8 Grey = PhotometricInterpretation == 0 ? uint8(255 - Sample(Y, X, 0)) : Sample(Y, X, 0);
        Out[0] = Out[1] = Out[2] = Grey;
        Out[3] = Spp >= 2 ? Sample(Y, X, 1) : 255;
      }
    }
  }
}

// Converts the rows of one strip into their place in RawData. RawData must already have its full
// size, as several threads write here at once and rely on their rows not overlapping.
void FTiffImageWrapper::ToBGRA8Rows(const uint8* Samples, std::size_t RowBytes, std::size_t FirstRow,
                                    std::size_t Rows) {
  // The common case, one 8-bit sample per byte in one plane, without the
  // general path's per-sample choices.
  const std::size_t W = std::size_t(Width);
  const std::size_t Spp = SamplesPerPixel;
  const bool bRgb = PhotometricInterpretation == 2;
  // Alpha is the sample right after the colours: the fourth for RGB, the second for grey.
  const bool bAlpha = Spp >= (bRgb ? 4u : 2u);
  const uint8 Invert = PhotometricInterpretation == 0 ? 255 : 0;  // WhiteIsZero stores the complement
  uint8* Out = RawData.data() + FirstRow * W * 4;
  for (std::size_t Y = 0; Y < Rows; ++Y) {
    const uint8* In = Samples + Y * RowBytes;
    if (bRgb) {
      // In moves on by all the samples of a pixel, so extra ones are stepped over, while Out moves
      // by the four bytes of BGRA.
      for (std::size_t X = 0; X < W; ++X, In += Spp, Out += 4) {
        Out[0] = In[2];
        Out[1] = In[1];
        Out[2] = In[0];
        Out[3] = bAlpha ? In[3] : 255;
      }
    } else {
      for (std::size_t X = 0; X < W; ++X, In += Spp, Out += 4) {
        // XOR with 255 equals subtracting from 255, so 200 becomes 55; XOR with 0 leaves the grey
        // unchanged.
        Out[0] = Out[1] = Out[2] = uint8(In[0] ^ Invert);
        Out[3] = bAlpha ? In[1] : 255;
      }
    }
  }
}
