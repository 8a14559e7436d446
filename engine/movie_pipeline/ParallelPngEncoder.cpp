/*
 * Encodes RGB or RGBA pixels as a PNG by compressing bands of rows on the thread pool and joining
 * them into one zlib stream. Each band is filtered and deflated on its own and carries its
 * checksum and uncompressed length; the joined stream is then wrapped in PNG chunks. Bands are cut
 * by row count alone, so the thread count does not change the bytes.
 */
#include "engine/movie_pipeline/ParallelPngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>

#include "engine/image/ImageFormats/DecodedImage.h"
#include "engine/tasks/ParallelFor.h"

namespace kelvo::movie_pipeline {
namespace {

constexpr std::size_t kRowsPerBand = 32;

void PutBigEndian(std::vector<uint8>& Out, uint32 V) {
  // Highest byte first: 1920 is written as 00 00 07 80.
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(uint8(V >> Shift));
}

// Type holds four letters and the terminator, which is not written.
void PutChunk(std::vector<uint8>& Out, const char (&Type)[5], const uint8* Data, std::size_t Size) {
  PutBigEndian(Out, uint32(Size));
  // An index and not a pointer, since the inserts below may move the buffer.
  const std::size_t TypeAt = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  if (Size) Out.insert(Out.end(), Data, Data + Size);
  // The checksum covers the type and the data but not the length field, hence Size + 4.
  PutBigEndian(Out, uint32(crc32(0, Out.data() + TypeAt, uInt(Size + 4))));
}

// One band of rows: filtered, deflated raw, its adler32 and length.
struct FBand {
  std::vector<uint8> Deflated;
  // 1 is the Adler-32 value of empty input.
  uLong Adler = 1;
  std::size_t Length = 0;
  bool bOk = false;
};

void EncodeBand(const FRawImageView& Image, std::size_t RowBytes, int32 Bpp, bool b16, std::size_t FirstRow,
                std::size_t EndRow, bool bLast, FBand& Out) {
  std::vector<uint8> Filtered;
  // One byte more per row for the filter type.
  Filtered.reserve((EndRow - FirstRow) * (RowBytes + 1));
  std::vector<uint8> Row(RowBytes);
  for (std::size_t Y = FirstRow; Y < EndRow; ++Y) {
    const uint8* Src = Image.Bytes.data() + Y * RowBytes;
    // PNG stores 16-bit samples big-endian.
    if (b16 && std::endian::native == std::endian::little)
      for (std::size_t I = 0; I + 1 < RowBytes; I += 2) {
        Row[I] = Src[I + 1];
        Row[I + 1] = Src[I];
      }
    else
      std::copy(Src, Src + RowBytes, Row.begin());
    // This filter looks only to the left within a row, so a band never needs a row from the band
    // before it.
    Filtered.push_back(1);  // Sub
    // Differences are taken from the unfiltered row and wrap modulo 256: 10 after 250 is stored as
    // 16. The first pixel has no left neighbour and is stored as it is.
    for (std::size_t I = 0; I < RowBytes; ++I)
      Filtered.push_back(uint8(Row[I] - (I >= std::size_t(Bpp) ? Row[I - Bpp] : 0)));
  }
  Out.Length = Filtered.size();
  Out.Adler = adler32(1, Filtered.data(), uInt(Filtered.size()));
  z_stream Z{};
  // Negative window bits ask for raw deflate, without a zlib header or trailer, so that the bands
  // can be joined. An early return leaves bOk false.
  if (deflateInit2(&Z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  Out.Deflated.resize(deflateBound(&Z, uLong(Filtered.size())) + 16);
  Z.next_in = Filtered.data();
  Z.avail_in = uInt(Filtered.size());
  Z.next_out = Out.Deflated.data();
  Z.avail_out = uInt(Out.Deflated.size());
  // Every band but the last ends on a byte boundary without a final block.
  const int Result = deflate(&Z, bLast ? Z_FINISH : Z_SYNC_FLUSH);
  // The last band must reach the end of the stream; the others succeed when all their input has
  // been taken.
  Out.bOk = bLast ? Result == Z_STREAM_END : (Result == Z_OK && Z.avail_in == 0);
  Out.Deflated.resize(Out.Deflated.size() - Z.avail_out);
  deflateEnd(&Z);
}

}  // namespace

TOptional<std::vector<uint8>> EncodePngInParallel(const FRawImageView& Image, FString* OutError) {
  const auto Fail = [&](const FString& Why) -> TOptional<std::vector<uint8>> {
    if (OutError) *OutError = Why;
    return std::nullopt;
  };
  FString SizeError;
  if (!kelvo::image::CheckImageSize(Image.Width, Image.Height, SizeError)) return Fail(SizeError);
  const int32 Bpp = PngBytesPerPixel(Image.Layout);
  const std::size_t RowBytes = std::size_t(Image.Width) * std::size_t(Bpp);
  // Rows must be packed without padding: a 1920x1080 RGBA8 image needs exactly 1920 * 4 * 1080 =
  // 8294400 bytes.
  if (Bpp == 0 || Image.Bytes.size() != RowBytes * std::size_t(Image.Height))
    return Fail(kelvo::str::Printf("PNG encoder was given %zu bytes for a %dx%d image", Image.Bytes.size(), Image.Width,
                                   Image.Height));
  const bool b16 = Image.Layout == EPngPixelLayout::RGB16 || Image.Layout == EPngPixelLayout::RGBA16;
  const bool bAlpha = Image.Layout == EPngPixelLayout::RGBA8 || Image.Layout == EPngPixelLayout::RGBA16;
  const std::size_t Height = std::size_t(Image.Height);

  // Rounded up: 1080 rows give 34 bands, the last with 24 rows. The vector has its full size
  // before the threads start, and each band fills its own element.
  std::vector<FBand> Bands((Height + kRowsPerBand - 1) / kRowsPerBand);
  kelvo::tasks::ParallelForChunks(Bands.size(), 1, [&](std::size_t Begin, std::size_t End) {
    for (std::size_t B = Begin; B < End; ++B)
      EncodeBand(Image, RowBytes, Bpp, b16, B * kRowsPerBand, std::min(Height, (B + 1) * kRowsPerBand),
                 B + 1 == Bands.size(), Bands[B]);
  });

  std::vector<uint8> Stream = {0x78, 0x01};  // zlib header: deflate, 32K window, fastest
  uLong Adler = 1;
  // Appended in row order; only the last band holds a final block, so a decoder reads them as one
  // stream.
  for (const FBand& Band : Bands) {
    if (!Band.bOk) return Fail("PNG encoding failed: deflate");
    Stream.insert(Stream.end(), Band.Deflated.begin(), Band.Deflated.end());
    // Gives the checksum of the joined data from the two checksums and the second part's
    // uncompressed length, without reading the bytes again.
    Adler = adler32_combine(Adler, Band.Adler, z_off_t(Band.Length));
  }
  // The zlib trailer: the checksum of the filtered rows, not of the compressed bytes.
  PutBigEndian(Stream, uint32(Adler));

  std::vector<uint8> Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8> Header;
  PutBigEndian(Header, uint32(Image.Width));
  PutBigEndian(Header, uint32(Image.Height));
  Header.push_back(b16 ? 16 : 8);
  Header.push_back(bAlpha ? 6 : 2);        // RGBA or RGB
  Header.insert(Header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
  PutChunk(Out, "IHDR", Header.data(), Header.size());
  PutChunk(Out, "IDAT", Stream.data(), Stream.size());
  PutChunk(Out, "IEND", nullptr, 0);
  return Out;
}

}  // namespace kelvo::movie_pipeline
