#include "engine/image/ImageFormats/PngWholeBuffer.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvo::image {

namespace {

uint32 ReadBE32(const uint8* P) {
  return (uint32(P[0]) << 24) | (uint32(P[1]) << 16) | (uint32(P[2]) << 8) | uint32(P[3]);
}

bool IsType(const uint8* Type, std::string_view Name) { return std::memcmp(Type, Name.data(), 4) == 0; }

struct FDecompressorDeleter {
  void operator()(libdeflate_decompressor* D) const noexcept { libdeflate_free_decompressor(D); }
};

struct FHeader {
  uint32 Width = 0;
  uint32 Height = 0;
  int Channels = 0;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
};

// Undoes one row's filter in place. Prior is the unfiltered row above (zeros for the first).
template <int C>
bool Unfilter(uint8 Filter, uint8* Row, const uint8* Prior, std::size_t Length) {
  switch (Filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t I = C; I < Length; ++I) Row[I] = uint8(Row[I] + Row[I - C]);
      return true;
    case 2:
      for (std::size_t I = 0; I < Length; ++I) Row[I] = uint8(Row[I] + Prior[I]);
      return true;
    case 3:
      for (std::size_t I = 0; I < C && I < Length; ++I) Row[I] = uint8(Row[I] + (Prior[I] >> 1));
      for (std::size_t I = C; I < Length; ++I) Row[I] = uint8(Row[I] + ((unsigned(Row[I - C]) + Prior[I]) >> 1));
      return true;
    case 4:
      for (std::size_t I = 0; I < C && I < Length; ++I) Row[I] = uint8(Row[I] + Prior[I]);
      for (std::size_t I = C; I < Length; ++I) {
        const int A = Row[I - C], B = Prior[I], Cc = Prior[I - C];
        const int P = B - Cc, Q = A - Cc;
        const int PA = std::abs(P), PB = std::abs(Q), PC = std::abs(P + Q);
        const int Predictor = (PA <= PB && PA <= PC) ? A : (PB <= PC ? B : Cc);
        Row[I] = uint8(Row[I] + Predictor);
      }
      return true;
    default:
      return false;
  }
}

template <int C>
void ToBGRA(const uint8* Row, std::size_t Width, uint8* Out) {
  for (std::size_t X = 0; X < Width; ++X, Row += C, Out += 4) {
    if constexpr (C == 1 || C == 2) {
      Out[0] = Out[1] = Out[2] = Row[0];
      Out[3] = C == 2 ? Row[1] : 0xFF;
    } else {
      Out[0] = Row[2];
      Out[1] = Row[1];
      Out[2] = Row[0];
      Out[3] = C == 4 ? Row[3] : 0xFF;
    }
  }
}

#if defined(__SSE2__)
// RGB and RGBA rows a pixel at a time in 16-bit lanes: each pixel depends on
// the one to its left, so the lanes are the pixel's channels. Four bytes are
// read whatever the pixel size (the buffers have room past their last row);
// what an RGB pixel's fourth lane holds never leaves that lane.
inline __m128i LoadPixel(const uint8* P) {
  uint32 Bits;
  std::memcpy(&Bits, P, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(Bits)), _mm_setzero_si128());
}

template <int C>
void StorePixel(uint8* P, __m128i Lanes) {
  const uint32 Bits = uint32(_mm_cvtsi128_si32(_mm_packus_epi16(Lanes, Lanes)));
  if constexpr (C == 4) {
    std::memcpy(P, &Bits, 4);
  } else {
    const uint16 Low = uint16(Bits);
    std::memcpy(P, &Low, 2);
    P[2] = uint8(Bits >> 16);
  }
}

__m128i Select(__m128i Mask, __m128i IfSet, __m128i Else) {
  return _mm_or_si128(_mm_and_si128(Mask, IfSet), _mm_andnot_si128(Mask, Else));
}

__m128i Abs16(__m128i V) { return _mm_max_epi16(V, _mm_sub_epi16(_mm_setzero_si128(), V)); }

template <int C, int TFilter>
void UnfilterPixelsToBGRA(const uint8* Row, const uint8* Prior, uint8* Current, std::size_t Width, uint8* Out) {
  const __m128i Low = _mm_set1_epi16(0xFF);
  // Alpha of an RGB pixel: lane 3, after the swap to B, G, R.
  const __m128i Opaque = C == 3 ? _mm_set_epi16(0, 0, 0, 0, 0xFF, 0, 0, 0) : _mm_setzero_si128();
  __m128i A = _mm_setzero_si128();  // the pixel to the left, unfiltered
  __m128i UpLeft = _mm_setzero_si128();
  for (std::size_t X = 0; X < Width; ++X, Row += C, Prior += C, Current += C, Out += 4) {
    const __m128i Raw = LoadPixel(Row);
    const __m128i B = LoadPixel(Prior);
    __m128i Predictor;
    if constexpr (TFilter == 0) {
      Predictor = _mm_setzero_si128();
    } else if constexpr (TFilter == 1) {
      Predictor = A;
    } else if constexpr (TFilter == 2) {
      Predictor = B;
    } else if constexpr (TFilter == 3) {
      Predictor = _mm_srli_epi16(_mm_add_epi16(A, B), 1);
    } else {
      const __m128i P = _mm_sub_epi16(B, UpLeft);
      const __m128i Q = _mm_sub_epi16(A, UpLeft);
      const __m128i PA = Abs16(P), PB = Abs16(Q), PC = Abs16(_mm_add_epi16(P, Q));
      const __m128i Smallest = _mm_min_epi16(PA, _mm_min_epi16(PB, PC));
      Predictor = Select(_mm_cmpeq_epi16(Smallest, PA), A, Select(_mm_cmpeq_epi16(Smallest, PB), B, UpLeft));
    }
    const __m128i D = _mm_and_si128(_mm_add_epi16(Raw, Predictor), Low);
    StorePixel<C>(Current, D);
    StorePixel<4>(Out, _mm_or_si128(_mm_shufflelo_epi16(D, _MM_SHUFFLE(3, 0, 1, 2)), Opaque));
    A = D;
    UpLeft = B;
  }
}

template <int C>
bool UnfilterRowToBGRA(uint8 Filter, const uint8* Row, const uint8* Prior, uint8* Current, std::size_t Width,
                       uint8* Out) {
  switch (Filter) {
    case 0:
      UnfilterPixelsToBGRA<C, 0>(Row, Prior, Current, Width, Out);
      return true;
    case 1:
      UnfilterPixelsToBGRA<C, 1>(Row, Prior, Current, Width, Out);
      return true;
    case 2:
      UnfilterPixelsToBGRA<C, 2>(Row, Prior, Current, Width, Out);
      return true;
    case 3:
      UnfilterPixelsToBGRA<C, 3>(Row, Prior, Current, Width, Out);
      return true;
    case 4:
      UnfilterPixelsToBGRA<C, 4>(Row, Prior, Current, Width, Out);
      return true;
    default:
      return false;
  }
}
#endif

// Rows is where the filtered rows start inside Buffer, which receives the
// BGRA rows from its front. Each row is unfiltered into a row of its own
// before its BGRA row is written, and a BGRA row never reaches the bytes of a
// filtered row not yet read (see DecodePngWholeBuffer).
template <int C>
bool UnfilterToBGRA(uint8* Buffer, std::size_t Rows, const FHeader& Header) {
  const std::size_t Length = std::size_t(Header.Width) * C;
  // Four bytes of room past each row for the four-byte reads.
  std::vector<uint8> Unfiltered(2 * (Length + 4), 0);
  uint8* Prior = Unfiltered.data();
  uint8* Current = Prior + Length + 4;
  for (std::size_t Y = 0; Y < Header.Height; ++Y) {
    const uint8* Line = Buffer + Rows + Y * (Length + 1);
    const uint8 Filter = Line[0];
    uint8* OutRow = Buffer + Y * std::size_t(Header.Width) * 4;
#if defined(__SSE2__)
    if constexpr (C >= 3) {
      if (!UnfilterRowToBGRA<C>(Filter, Line + 1, Prior, Current, Header.Width, OutRow)) return false;
      std::swap(Prior, Current);
      continue;
    }
#endif
    std::memcpy(Current, Line + 1, Length);
    if (!Unfilter<C>(Filter, Current, Prior, Length)) return false;
    ToBGRA<C>(Current, Header.Width, OutRow);
    std::swap(Prior, Current);
  }
  return true;
}

bool ReadHeader(const uint8* Data, uint32 Length, FHeader& Header) {
  if (Length != 13) return false;
  Header.Width = ReadBE32(Data);
  Header.Height = ReadBE32(Data + 4);
  const uint8 BitDepth = Data[8], ColorType = Data[9];
  const uint8 Compression = Data[10], Filter = Data[11], Interlace = Data[12];
  if (BitDepth != 8 || Compression != 0 || Filter != 0 || Interlace != 0) return false;
  switch (ColorType) {
    case 0:
      Header.Channels = 1;
      break;
    case 2:
      Header.Channels = 3;
      break;
    case 4:
      Header.Channels = 2;
      break;
    case 6:
      Header.Channels = 4;
      break;
    default:
      return false;  // palette, or no colour type at all
  }
  FString Ignored;
  return Header.Width > 0 && Header.Height > 0 && CheckImageSize(Header.Width, Header.Height, Ignored);
}

}  // namespace

bool DecodePngWholeBuffer(std::span<const uint8> Data, FDecodedImage& Out) {
  static constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
  if (Data.size() < Signature.size() || std::memcmp(Data.data(), Signature.data(), Signature.size()) != 0) return false;

  FHeader Header;
  bool bHeader = false, bEnd = false, bDataEnded = false;
  std::vector<std::span<const uint8>> Compressed;
  std::size_t CompressedBytes = 0;
  std::size_t Pos = Signature.size();
  while (!bEnd) {
    if (Data.size() - Pos < 12) return false;
    const uint8* Chunk = Data.data() + Pos;
    const uint32 Length = ReadBE32(Chunk);
    if (Length > 0x7FFFFFFFu || Data.size() - Pos - 12 < Length) return false;
    const uint8* Type = Chunk + 4;
    const uint8* Body = Chunk + 8;
    // A damaged chunk is libpng's to judge (it drops some and refuses others).
    if (libdeflate_crc32(0, Type, std::size_t(Length) + 4) != ReadBE32(Body + Length)) return false;
    const bool bFirst = Pos == Signature.size();
    if (bFirst != IsType(Type, "IHDR")) return false;
    if (bFirst) {
      if (!ReadHeader(Body, Length, Header)) return false;
      bHeader = true;
    } else if (IsType(Type, "IDAT")) {
      if (bDataEnded) return false;  // the image data must be one run of chunks
      Compressed.emplace_back(Body, Length);
      CompressedBytes += Length;
    } else {
      if (!Compressed.empty()) bDataEnded = true;
      if (IsType(Type, "IEND")) {
        bEnd = true;
      } else if (IsType(Type, "PLTE") || IsType(Type, "tRNS") || (Type[0] & 0x20) == 0) {
        return false;  // transparency to expand, or a critical chunk only libpng knows
      }
    }
    Pos += std::size_t(Length) + 12;
  }
  if (!bHeader || Compressed.empty()) return false;

  // One contiguous stream: the file's own bytes when the data is one chunk.
  std::vector<uint8> Joined;
  std::span<const uint8> Stream = Compressed.front();
  if (Compressed.size() > 1) {
    Joined.reserve(CompressedBytes);
    for (const std::span<const uint8> Part : Compressed) Joined.insert(Joined.end(), Part.begin(), Part.end());
    Stream = Joined;
  }

  // The image data is inflated into the end of the buffer that then holds
  // the BGRA pixels, which are written from its front. A BGRA row is at least
  // as long as its filtered row, but for an RGBA row, one byte shorter; so the
  // filtered rows start where the BGRA rows would reach them only once read,
  // and the buffer has a byte per row more where that is needed (plus four
  // bytes for reads of four past the last row).
  const std::size_t RowBytes = std::size_t(Header.Width) * std::size_t(Header.Channels) + 1;
  const std::size_t Expected = RowBytes * Header.Height;
  const std::size_t PixelBytes = std::size_t(Header.Width) * Header.Height * 4;
  const std::size_t Rows = PixelBytes > Expected ? PixelBytes - Expected : 0;
  std::unique_ptr<libdeflate_decompressor, FDecompressorDeleter> Decompressor(libdeflate_alloc_decompressor());
  if (!Decompressor) return false;
  std::vector<uint8> BGRA;
  try {
    BGRA.resize(Rows + Expected + 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t Inflated = 0;
  if (libdeflate_zlib_decompress(Decompressor.get(), Stream.data(), Stream.size(), BGRA.data() + Rows, Expected,
                                 &Inflated) != LIBDEFLATE_SUCCESS ||
      Inflated != Expected)
    return false;

  bool bOk = false;
  switch (Header.Channels) {
    case 1:
      bOk = UnfilterToBGRA<1>(BGRA.data(), Rows, Header);
      break;
    case 2:
      bOk = UnfilterToBGRA<2>(BGRA.data(), Rows, Header);
      break;
    case 3:
      bOk = UnfilterToBGRA<3>(BGRA.data(), Rows, Header);
      break;
    default:
      bOk = UnfilterToBGRA<4>(BGRA.data(), Rows, Header);
      break;
  }
  if (!bOk) return false;
  BGRA.resize(PixelBytes);
  Out.Width = int32(Header.Width);
  Out.Height = int32(Header.Height);
  Out.BGRA = std::move(BGRA);
  Out.LinearRGBA.clear();
  return true;
}

}  // namespace kelvo::image
