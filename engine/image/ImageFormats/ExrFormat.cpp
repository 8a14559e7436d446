/*
 * Decodes OpenEXR data in memory to linear floats, then derives the 8-bit copy from them.
 * PeekDataWindow reads the image size straight from the header, and only a size within the limits
 * lets the library open the data through FMemoryStream. The library's exceptions are caught in
 * DecodeExr and turned into Error text, so they do not reach the caller.
 */
#include "engine/image/ImageFormats/ExrFormat.h"

#include <Iex.h>
#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <cstring>
#include <exception>
#include <string_view>

namespace kelvo::image {

namespace {

// Lets the library read from memory; reading past the end throws, as the library expects.
class FMemoryStream final : public Imf::IStream {
 public:
  explicit FMemoryStream(std::span<const uint8> InData) : Imf::IStream("memory"), Data(InData) {}

  bool read(char Dest[], int Count) override {
    // Pos never passes Data.size(), so the subtraction cannot wrap.
    if (Count < 0 || Data.size() - Pos < size_t(Count)) throw Iex::InputExc("unexpected end of EXR data");
    std::memcpy(Dest, Data.data() + Pos, size_t(Count));
    Pos += size_t(Count);
    // False means this read ended exactly at the end of the data; it is not an error.
    return Pos < Data.size();
  }
  uint64_t tellg() override { return Pos; }
  void seekg(uint64_t To) override {
    // Seeking to the very end is allowed; a later read of one byte or more then throws.
    if (To > Data.size()) throw Iex::InputExc("EXR seek past the end");
    Pos = size_t(To);
  }

 private:
  std::span<const uint8> Data;
  size_t Pos = 0;
};

int32 ReadI32(std::span<const uint8> Data, size_t At) {
  return static_cast<int32>(uint32(Data[At]) | (uint32(Data[At + 1]) << 8) | (uint32(Data[At + 2]) << 16) |
                            (uint32(Data[At + 3]) << 24));
}

// Finds the data window in the header ourselves: the library sizes its chunk tables
// from it while opening, before we could look.
bool PeekDataWindow(std::span<const uint8> Data, int64_t& Width, int64_t& Height, FString& Error) {
  size_t Pos = 8;  // magic and version
  // Reads a zero-terminated string and steps past the terminator. It fails if the data ends first;
  // the text is a view into Data, not a copy.
  auto ReadString = [&](std::string_view& Text) {
    const size_t Start = Pos;
    while (Pos < Data.size() && Data[Pos] != 0) ++Pos;
    if (Pos >= Data.size()) return false;
    Text = std::string_view(reinterpret_cast<const char*>(Data.data()) + Start, Pos - Start);
    ++Pos;
    return true;
  };
  for (;;) {
    std::string_view Name, Type;
    if (!ReadString(Name)) break;
    // An empty name marks the end of the header.
    if (Name.empty()) break;
    // Each attribute is a name, a type, a four-byte value size and then the value.
    if (!ReadString(Type) || Data.size() - Pos < 4) break;
    const int32 Size = ReadI32(Data, Pos);
    Pos += 4;
    if (Size < 0 || Data.size() - Pos < size_t(Size)) break;
    if (Name == "dataWindow" && Type == "box2i" && Size == 16) {
      // The corners are inclusive, so -10 to 9 is 20 pixels wide. 64-bit values keep the
      // difference and the + 1 from overflowing.
      const int64_t MinX = ReadI32(Data, Pos), MinY = ReadI32(Data, Pos + 4);
      const int64_t MaxX = ReadI32(Data, Pos + 8), MaxY = ReadI32(Data, Pos + 12);
      Width = MaxX - MinX + 1;
      Height = MaxY - MinY + 1;
      return CheckImageSize(Width, Height, Error);
    }
    // Skips the value of an attribute that is not the data window.
    Pos += size_t(Size);
  }
  Error = "EXR header has no readable data window";
  return false;
}

}  // namespace

bool DecodeExr(std::span<const uint8> Data, FDecodedImage& Out, FString& Error) {
  static constexpr uint8 Magic[4] = {0x76, 0x2f, 0x31, 0x01};
  if (Data.size() < 8 || std::memcmp(Data.data(), Magic, 4) != 0) {
    Error = "not an OpenEXR file";
    return false;
  }
  int64_t Width = 0, Height = 0;
  if (!PeekDataWindow(Data, Width, Height, Error)) return false;

  Out.LinearRGBA.clear();
  Out.BGRA.clear();
  try {
    // Declared before File, which reads through it and so must be destroyed first.
    FMemoryStream Stream(Data);
    // Zero threads makes the library decode on the calling thread.
    Imf::RgbaInputFile File(Stream, 0);
    const Imath::Box2i Window = File.dataWindow();
    // The buffer is sized from the peeked numbers but filled using the library's window, so a
    // difference would put pixels outside it.
    if (int64_t(Window.max.x) - Window.min.x + 1 != Width || int64_t(Window.max.y) - Window.min.y + 1 != Height) {
      Error = "EXR data window mismatch";
      return false;
    }
    Imf::Array2D<Imf::Rgba> Pixels(Height, Width);
    // The frame buffer is addressed by absolute pixel coordinates.
    Imf::Rgba* Origin = &Pixels[0][0] - int64_t(Window.min.x) - int64_t(Window.min.y) * Width;
    // Strides count pixels, not bytes. With the shifted origin, the window's top-left pixel lands
    // on Pixels[0][0].
    File.setFrameBuffer(Origin, 1, size_t(Width));
    File.readPixels(Window.min.y, Window.max.y);

    Out.Width = static_cast<int32>(Width);
    Out.Height = static_cast<int32>(Height);
    // Being inside the try block, a failed allocation here is also reported through Error.
    Out.LinearRGBA.resize(size_t(Width) * size_t(Height) * 4);
    float* Dest = Out.LinearRGBA.data();
    for (int64_t Y = 0; Y < Height; ++Y) {
      for (int64_t X = 0; X < Width; ++X, Dest += 4) {
        const Imf::Rgba& P = Pixels[Y][X];
        Dest[0] = float(P.r);
        Dest[1] = float(P.g);
        Dest[2] = float(P.b);
        Dest[3] = float(P.a);
      }
    }
  } catch (const std::exception& Failure) {
    Error = FString("EXR: ") + Failure.what();
    // Drops partly converted floats so that HasLinear is false after a failure.
    Out.LinearRGBA.clear();
    return false;
  }
  QuantiseLinearToBGRA(Out);
  return true;
}

}  // namespace kelvo::image
