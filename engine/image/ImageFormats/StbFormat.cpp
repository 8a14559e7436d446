#include "engine/image/ImageFormats/StbFormat.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace kelvo::image {

namespace {

struct FStbFree {
  void operator()(stbi_uc* Pixels) const { stbi_image_free(Pixels); }
};
using FStbPixels = std::unique_ptr<stbi_uc, FStbFree>;

uint16_t ReadU16(std::span<const uint8> Data, size_t At) { return uint16_t(Data[At] | (Data[At + 1] << 8)); }

FString StbReason(const char* Fallback) {
  // Some of its failures leave the reason empty.
  const char* Reason = stbi_failure_reason();
  return Reason && *Reason ? FString(Reason) : FString(Fallback);
}

// The file's bytes as stb_image's reader callbacks. stb_image pads a short file
// with zeros and calls the image whole; a read asked for past the end tells us
// the file was cut short. (Its format probes read only the first few bytes, so
// a whole file never trips this.)
class FStbReader {
  // The size of stb_image's read buffer (its context's buffer_start).
  static constexpr size_t StbBufferSize = 128;

 public:
  explicit FStbReader(std::span<const uint8> InData) : Data(InData) {
    Callbacks.read = &FStbReader::Read;
    Callbacks.skip = &FStbReader::Skip;
    Callbacks.eof = &FStbReader::AtEnd;
  }
  FStbReader(const FStbReader&) = delete;
  FStbReader& operator=(const FStbReader&) = delete;

  const stbi_io_callbacks* GetCallbacks() const { return &Callbacks; }
  bool ReadPastEnd() const { return bReadPastEnd; }

 private:
  static int Read(void* User, char* Out, int Size) {
    auto* Self = static_cast<FStbReader*>(User);
    const size_t Left = Self->Data.size() - Self->Position;
    const size_t Count = std::min(Left, size_t(std::max(Size, 0)));
    // Refills of stb_image's own buffer may come up short at the end of a whole
    // file; a short read of any other size is the loader wanting pixel data
    // that is not there.
    const size_t Wanted = size_t(std::max(Size, 0));
    if (Count < Wanted && (Count == 0 || Wanted != StbBufferSize)) Self->bReadPastEnd = true;
    std::memcpy(Out, Self->Data.data() + Self->Position, Count);
    Self->Position += Count;
    return static_cast<int>(Count);
  }
  static void Skip(void* User, int Count) {
    auto* Self = static_cast<FStbReader*>(User);
    if (Count < 0) {
      Self->Position -= std::min(Self->Position, size_t(-int64_t(Count)));
    } else if (size_t(Count) > Self->Data.size() - Self->Position) {
      Self->bReadPastEnd = true;
      Self->Position = Self->Data.size();
    } else {
      Self->Position += size_t(Count);
    }
  }
  static int AtEnd(void* User) {
    const auto* Self = static_cast<FStbReader*>(User);
    return Self->Position >= Self->Data.size() ? 1 : 0;
  }

  std::span<const uint8> Data;
  size_t Position = 0;
  bool bReadPastEnd = false;
  stbi_io_callbacks Callbacks{};
};

// stb_image reads the numbers of a PGM/PPM header into an int without a bound;
// longer ones than this are refused before it sees them.
bool PnmHeaderNumbersFit(std::span<const uint8> Data) {
  constexpr int MaxDigits = 9;
  size_t At = 2;
  for (int Number = 0; Number < 3; ++Number) {
    while (At < Data.size()) {
      if (Data[At] == '#') {
        while (At < Data.size() && Data[At] != '\n' && Data[At] != '\r') ++At;
      } else if (Data[At] == ' ' || (Data[At] >= '\t' && Data[At] <= '\r')) {
        ++At;
      } else {
        break;
      }
    }
    int Digits = 0;
    while (At < Data.size() && Data[At] >= '0' && Data[At] <= '9') {
      ++At;
      if (++Digits > MaxDigits) return false;
    }
  }
  return true;
}

}  // namespace

bool LooksLikeTga(std::span<const uint8> Data) {
  constexpr size_t HeaderSize = 18;
  if (Data.size() < HeaderSize) return false;
  const uint8 ColorMapType = Data[1];
  const uint8 ImageType = Data[2];
  if (ColorMapType > 1) return false;
  if (ColorMapType == 1) {
    if (ImageType != 1 && ImageType != 9) return false;
    const uint8 EntryBits = Data[7];
    if (EntryBits != 8 && EntryBits != 15 && EntryBits != 16 && EntryBits != 24 && EntryBits != 32) return false;
  } else if (ImageType != 2 && ImageType != 3 && ImageType != 10 && ImageType != 11) {
    return false;
  }
  if (ReadU16(Data, 12) == 0 || ReadU16(Data, 14) == 0) return false;
  const uint8 PixelBits = Data[16];
  if (ColorMapType == 1) return PixelBits == 8 || PixelBits == 16;
  return PixelBits == 8 || PixelBits == 15 || PixelBits == 16 || PixelBits == 24 || PixelBits == 32;
}

bool DecodeWithStb(std::span<const uint8> Data, FDecodedImage& Out, FString& Error) {
  if (Data.empty() || Data.size() > size_t(INT_MAX)) {
    Error = "image file empty or too large";
    return false;
  }
  const bool bPnm = Data.size() >= 2 && Data[0] == 'P';
  if (bPnm && !PnmHeaderNumbersFit(Data)) {
    Error = "PGM/PPM header number too large";
    return false;
  }
  const int Length = static_cast<int>(Data.size());
  int Width = 0;
  int Height = 0;
  int Components = 0;
  if (!stbi_info_from_memory(Data.data(), Length, &Width, &Height, &Components)) {
    Error = StbReason("unreadable image header");
    return false;
  }
  if (!CheckImageSize(Width, Height, Error)) return false;
  // This stb_image turns 16-bit greymaps and pixmaps into noise.
  if (bPnm && stbi_is_16_bit_from_memory(Data.data(), Length)) {
    Error = "16-bit PGM/PPM images are not supported";
    return false;
  }

  FStbReader Reader(Data);
  FStbPixels Pixels(stbi_load_from_callbacks(Reader.GetCallbacks(), &Reader, &Width, &Height, &Components, 4));
  if (!Pixels) {
    Error = StbReason("corrupt image data");
    return false;
  }
  if (Reader.ReadPastEnd()) {
    Error = "image file is truncated";
    return false;
  }
  // The loader may size a frame differently from its header (GIF); check again.
  if (!CheckImageSize(Width, Height, Error)) return false;

  const size_t Count = size_t(Width) * size_t(Height);
  Out.Width = Width;
  Out.Height = Height;
  Out.LinearRGBA.clear();
  Out.BGRA.resize(Count * 4);
  const stbi_uc* Source = Pixels.get();
  uint8* Dest = Out.BGRA.data();
  for (size_t i = 0; i < Count; ++i, Source += 4, Dest += 4) {
    Dest[0] = Source[2];
    Dest[1] = Source[1];
    Dest[2] = Source[0];
    Dest[3] = Source[3];
  }
  return true;
}

}  // namespace kelvo::image
