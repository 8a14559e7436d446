/*
 * Lays out TIFF bytes in memory and has libtiff or tiffcp write, convert and decode files on disk.
 * MakeTiff fills one growing buffer in the order header, strips, long field values, directory; the
 * header's directory position is patched in when it becomes known. BaselineFields gives a field
 * list that can be passed to MakeTiff, which adds the strip fields itself. The two libtiff
 * functions switch off libtiff's process-wide error and warning handlers and leave them off.
 */
#include "model/tiff/tests/TiffTestFiles.h"

// libtiff's own uint16 and uint32 names would shadow the engine's.
#define TIFF_DISABLE_DEPRECATED
#include <tiffio.h>

#include <algorithm>
#include <memory>

#include "engine/platform/PlatformProcess.h"

namespace kelvo::test::tiff {

namespace {

// Bytes for one value of a TIFF field type, such as 2 for SHORT (3), 4 for LONG (4) and 8 for
// RATIONAL (5). Unknown type numbers count as one byte, so a directory with an odd type can still
// be laid out.
uint32 TypeSize(uint16 Type) {
  switch (Type) {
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
      return 1;
  }
}

// Put appends, while PutAt overwrites bytes that must already exist and so never grows the buffer.
struct FWriter {
  bool bBig;
  std::vector<uint8> Bytes;
  void Put(uint64 Value, int Size) {
    // The shift picks the byte for position I: 0x0102 in two bytes becomes 01 02 when bBig is set
    // and 02 01 otherwise.
    for (int I = 0; I < Size; ++I) Bytes.push_back(uint8(Value >> (8 * (bBig ? Size - 1 - I : I))));
  }
  void PutAt(std::size_t At, uint64 Value, int Size) {
    for (int I = 0; I < Size; ++I) Bytes[At + std::size_t(I)] = uint8(Value >> (8 * (bBig ? Size - 1 - I : I)));
  }
};

}  // namespace

std::vector<uint8> MakeTiff(bool bBigEndian, std::vector<FTiffField> Fields,
                            const std::vector<std::vector<uint8>>& Strips) {
  FWriter W{bBigEndian, {}};
  W.Bytes = {uint8(bBigEndian ? 'M' : 'I'), uint8(bBigEndian ? 'M' : 'I')};
  W.Put(42, 2);
  W.Put(0, 4);  // directory position, set below
  std::vector<uint32> Offsets, Counts;
  for (const std::vector<uint8>& Strip : Strips) {
    // The offset is taken before the strip is appended. Strips of 10 and 6 bytes get offsets 8 and
    // 18, with no padding between them.
    Offsets.push_back(uint32(W.Bytes.size()));
    Counts.push_back(uint32(Strip.size()));
    W.Bytes.insert(W.Bytes.end(), Strip.begin(), Strip.end());
  }
  // A caller's own 273 or 279 wins, which lets a test state offsets or counts that differ from the
  // real strips.
  const auto Has = [&](uint16 Tag) {
    return std::any_of(Fields.begin(), Fields.end(), [Tag](const FTiffField& F) { return F.Tag == Tag; });
  };
  if (!Has(273)) Fields.push_back({273, 4, Offsets});
  if (!Has(279)) Fields.push_back({279, 4, Counts});
  // TIFF wants directory entries in ascending tag order. The stable sort keeps repeated tags in
  // the order the caller gave them.
  std::stable_sort(Fields.begin(), Fields.end(),
                   [](const FTiffField& A, const FTiffField& B) { return A.Tag < B.Tag; });

  // Values longer than four bytes go before the directory.
  std::vector<uint32> Positions(Fields.size(), 0);
  for (std::size_t I = 0; I < Fields.size(); ++I) {
    const FTiffField& F = Fields[I];
    // Two SHORTs fill exactly four bytes and stay in the entry; three need six and move out.
    // Position 0 then marks a field kept in its entry, which no moved field can have because the
    // header occupies the first eight bytes.
    if (F.Values.size() * TypeSize(F.Type) <= 4) continue;
    if (W.Bytes.size() % 2) W.Bytes.push_back(0);
    Positions[I] = uint32(W.Bytes.size());
    // Each element is at most 32 bits, so an eight-byte type takes two elements per value. A
    // rational 72/1 is Values {72, 1} with Count set to 1, as the default count would be 2.
    for (uint32 V : F.Values) W.Put(V, int(std::min<uint32>(TypeSize(F.Type), 4)));
  }
  // The directory must begin on an even offset. Its position is the buffer size at this point, so
  // the header has to be patched before the entry count is appended.
  if (W.Bytes.size() % 2) W.Bytes.push_back(0);
  W.PutAt(4, W.Bytes.size(), 4);
  W.Put(Fields.size(), 2);
  for (std::size_t I = 0; I < Fields.size(); ++I) {
    const FTiffField& F = Fields[I];
    W.Put(F.Tag, 2);
    W.Put(F.Type, 2);
    W.Put(F.Count.value_or(uint32(F.Values.size())), 4);
    // The four bytes are reserved first and then overwritten, so each entry is 12 bytes long
    // whichever branch fills it. ValuePosition wins even when the values were also stored before
    // the directory.
    const std::size_t ValueField = W.Bytes.size();
    W.Put(0, 4);
    if (F.ValuePosition) {
      W.PutAt(ValueField, *F.ValuePosition, 4);
    } else if (Positions[I]) {
      W.PutAt(ValueField, Positions[I], 4);
    } else {
      // Short values sit at the start of the field with zeros after them: a big-endian SHORT 1
      // gives 00 01 00 00.
      const int Size = int(std::min<uint32>(TypeSize(F.Type), 4));
      for (std::size_t K = 0; K < F.Values.size() && (K + 1) * std::size_t(Size) <= 4; ++K)
        W.PutAt(ValueField + K * std::size_t(Size), F.Values[K], Size);
    }
  }
  // A next-directory position of 0 ends the chain.
  W.Put(0, 4);
  return W.Bytes;
}

std::vector<FTiffField> BaselineFields(uint32 Width, uint32 Height, uint32 Photometric,
                                       const std::vector<uint32>& BitsPerSample) {
  // Rows per strip equals Height, which makes the image one strip. The samples per pixel follow
  // from the list's length, so {8, 8, 8} gives 3.
  return {{256, 4, {Width}},       {257, 4, {Height}},
          {258, 3, BitsPerSample}, {259, 3, {1}},
          {262, 3, {Photometric}}, {277, 3, {uint32(BitsPerSample.size())}},
          {278, 4, {Height}},      {284, 3, {1}}};
}

std::vector<uint8> NoiseBytes(std::size_t Size, uint32 Seed) {
  std::vector<uint8> Out(Size);
  // A xorshift state of zero would yield only zeros; the added 1 keeps seed 0 from starting there.
  uint32 State = Seed * 2654435761u + 1;
  for (uint8& B : Out) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    B = uint8(State >> 7);
  }
  return Out;
}

std::vector<uint8> LibtiffBGRA(const FString& Path, int32& Width, int32& Height) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tif(TIFFOpen(Path.c_str(), "r"), TIFFClose);
  if (!Tif) return {};
  uint32 W = 0, H = 0;
  TIFFGetField(Tif.get(), TIFFTAG_IMAGEWIDTH, &W);
  TIFFGetField(Tif.get(), TIFFTAG_IMAGELENGTH, &H);
  std::vector<uint32> Raster(std::size_t(W) * H);
  // The last argument, 0, tells libtiff not to stop at the first read error, so a damaged file may
  // still give pixels.
  if (!TIFFReadRGBAImageOriented(Tif.get(), W, H, Raster.data(), ORIENTATION_TOPLEFT, 0)) return {};
  std::vector<uint8> Out;
  Out.reserve(Raster.size() * 4);
  // The TIFFGet macros take channels out of the packed value by shifting, so the result does not
  // depend on the host's byte order.
  for (uint32 P : Raster) {
    Out.push_back(uint8(TIFFGetB(P)));
    Out.push_back(uint8(TIFFGetG(P)));
    Out.push_back(uint8(TIFFGetR(P)));
    Out.push_back(uint8(TIFFGetA(P)));
  }
  // Set only on success; after an empty result the caller's values are unchanged.
  Width = int32(W);
  Height = int32(H);
  return Out;
}

bool RunTiffcp(const std::vector<FString>& Options, const FString& In, const FString& Out) {
  std::vector<FString> Args = Options;
  Args.push_back(In);
  Args.push_back(Out);
  return FPlatformProcess::Run("tiffcp", Args).Succeeded();
}

bool WriteModifiedHuffmanTiff(const FString& Path, const std::vector<uint8>& Pixels, uint32 Width, uint32 Height,
                              uint32 RowsPerStrip) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  // The directory is written when Tif closes on return, so the file should be read only after this
  // function has returned.
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tif(TIFFOpen(Path.c_str(), "w"), TIFFClose);
  if (!Tif) return false;
  TIFFSetField(Tif.get(), TIFFTAG_IMAGEWIDTH, Width);
  TIFFSetField(Tif.get(), TIFFTAG_IMAGELENGTH, Height);
  TIFFSetField(Tif.get(), TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(Tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
  // With min-is-white a set bit is black, which matches nonzero pixels being black.
  TIFFSetField(Tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(Tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(Tif.get(), TIFFTAG_ROWSPERSTRIP, RowsPerStrip);
  if (!TIFFSetField(Tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE)) return false;
  std::vector<uint8> Row((Width + 7) / 8);
  for (uint32 Y = 0; Y < Height; ++Y) {
    // The loop below only sets bits, so the previous row's must be cleared first.
    std::fill(Row.begin(), Row.end(), 0);
    // The leftmost pixel is the highest bit: X = 10 sets 0x20 in byte 1. Pixels must hold Width *
    // Height bytes.
    for (uint32 X = 0; X < Width; ++X)
      if (Pixels[std::size_t(Y) * Width + X]) Row[X / 8] |= uint8(0x80 >> (X % 8));
    if (TIFFWriteScanline(Tif.get(), Row.data(), Y, 0) < 0) return false;
  }
  return true;
}

}  // namespace kelvo::test::tiff
