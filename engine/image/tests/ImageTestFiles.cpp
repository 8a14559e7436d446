/*
 * Builds small PNG, JPEG and OpenEXR images in memory and returns them as byte vectors. The
 * encoders run libpng, libjpeg and OpenEXR on samples the caller supplies, and each library
 * reaches memory its own way: a write callback, a malloc'd buffer or a seekable stream object. The
 * header-only PNG is put together by hand from big-endian fields and a local CRC. PutU16 and
 * PutU32 instead patch little-endian fields into bytes that already exist.
 */
#include "engine/image/tests/ImageTestFiles.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace kelvo::image::test {

namespace {

void PngWriteToVector(png_structp Png, png_bytep Data, size_t Length) {
  auto* Out = static_cast<FBytes*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Length);
}
// Passing null instead would make libpng install its stdio flush, which treats the io pointer as a
// FILE*; here it is an FBytes.
void PngFlush(png_structp) {}

// The reflected CRC-32 that PNG chunks use, one bit at a time. Empty input gives 0.
uint32 Crc32(const uint8* Data, size_t Length) {
  uint32 Crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < Length; ++i) {
    Crc ^= Data[i];
    // The subtraction turns the low bit into a mask: 1 becomes 0xFFFFFFFF and applies the
    // polynomial, 0 becomes 0 and leaves a plain shift.
    for (int k = 0; k < 8; ++k) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
  }
  return ~Crc;
}

void PutBigEndian(FBytes& Out, uint32 Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(uint8(Value >> Shift));
}

// OpenEXR seeks back to fill in its line offset table, so this stream must overwrite as well as
// append.
class FMemoryOutput final : public Imf::OStream {
 public:
  FMemoryOutput() : Imf::OStream("memory") {}
  void write(const char Data[], int Count) override {
    // Grows but never shrinks: with 100 bytes held, a write of 8 at position 40 leaves the size at
    // 100.
    if (Bytes.size() < Pos + size_t(Count)) Bytes.resize(Pos + size_t(Count));
    std::memcpy(Bytes.data() + Pos, Data, size_t(Count));
    Pos += size_t(Count);
  }
  uint64_t tellp() override { return Pos; }
  void seekp(uint64_t To) override { Pos = size_t(To); }
  FBytes Bytes;

 private:
  size_t Pos = 0;
};

}  // namespace

// Overwrites in place, low byte first; At + 1 must already lie inside Out.
void PutU16(FBytes& Out, size_t At, uint32 Value) {
  Out[At] = uint8(Value);
  Out[At + 1] = uint8(Value >> 8);
}
void PutU32(FBytes& Out, size_t At, uint32 Value) {
  for (size_t i = 0; i < 4; ++i) Out[At + i] = uint8(Value >> (8 * i));
}

FBytes WritePng(const FPngSpec& Spec) {
  FBytes Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  // libpng reports a fatal error by jumping back here, where it becomes an exception.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    throw std::runtime_error("PNG writer failed");
  }
  png_set_write_fn(Png, &Out, &PngWriteToVector, &PngFlush);
  png_set_IHDR(Png, Info, Spec.Width, Spec.Height, Spec.BitDepth, Spec.ColorType,
               Spec.bInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> Palette;
  // An incomplete last triple is dropped: 7 bytes give 2 entries.
  for (size_t i = 0; i + 2 < Spec.Palette.size(); i += 3)
    Palette.push_back({Spec.Palette[i], Spec.Palette[i + 1], Spec.Palette[i + 2]});
  if (!Palette.empty()) png_set_PLTE(Png, Info, Palette.data(), int(Palette.size()));
  if (!Spec.Transparency.empty())
    png_set_tRNS(Png, Info, Spec.Transparency.data(), int(Spec.Transparency.size()), nullptr);
  if (Spec.Filters >= 0) png_set_filter(Png, PNG_FILTER_TYPE_BASE, Spec.Filters);
  if (Spec.CompressionBuffer > 0) png_set_compression_buffer_size(Png, Spec.CompressionBuffer);
  png_color_16 Key{};
  // The clamp keeps -1 from wrapping to 65535 in the cast.
  Key.red = Key.green = Key.blue = Key.gray = static_cast<png_uint_16>(std::max(Spec.ColourKey, 0));
  if (Spec.ColourKey >= 0) png_set_tRNS(Png, Info, nullptr, 0, &Key);
  png_write_info(Png, Info);
  // The row size comes from the total, so Height must not be 0: 3404 bytes over 23 rows give 148
  // per row, or 37 RGBA pixels.
  const size_t RowBytes = Spec.Rows.size() / Spec.Height;
  std::vector<png_bytep> Rows;
  for (uint32 Y = 0; Y < Spec.Height; ++Y) Rows.push_back(const_cast<uint8*>(Spec.Rows.data()) + Y * RowBytes);
  // This call runs all the Adam7 passes itself, so interlaced images also take full rows.
  png_write_image(Png, Rows.data());
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

FBytes PngHeaderOnly(uint32 Width, uint32 Height) {
  FBytes Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PutBigEndian(Out, 13);
  // A chunk's CRC covers its type and data but not its length, so the mark is set after the
  // length.
  const size_t ChunkStart = Out.size();
  for (char C : std::string("IHDR")) Out.push_back(uint8(C));
  PutBigEndian(Out, Width);
  PutBigEndian(Out, Height);
  for (uint8 B : {8, 6, 0, 0, 0}) Out.push_back(B);  // 8-bit RGBA, not interlaced
  PutBigEndian(Out, Crc32(Out.data() + ChunkStart, Out.size() - ChunkStart));
  // An empty IDAT: the reader stops its header pass at the first one.
  PutBigEndian(Out, 0);
  const size_t DataStart = Out.size();
  for (char C : std::string("IDAT")) Out.push_back(uint8(C));
  PutBigEndian(Out, Crc32(Out.data() + DataStart, 4));
  return Out;
}

FBytes WriteJpeg(int Width, int Height, int Components, const FBytes& Samples) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Errors{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  Info.err = jpeg_std_error(&Errors);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  // With a null Buffer, libjpeg allocates with malloc and may move the block as it grows; Buffer
  // and Size are final only after jpeg_finish_compress, and the caller frees the block.
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = JDIMENSION(Width);
  Info.image_height = JDIMENSION(Height);
  Info.input_components = Components;
  // Must come before jpeg_set_defaults, which derives the file's colour space from it.
  Info.in_color_space = Components == 1 ? JCS_GRAYSCALE : Components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 100, TRUE);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = const_cast<uint8*>(Samples.data()) + size_t(Info.next_scanline) * Width * Components;
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  FBytes Out(Buffer, Buffer + Size);
  jpeg_destroy_compress(&Info);
  std::free(Buffer);
  return Out;
}

FBytes WriteExr(int Width, int Height, const std::vector<FExrPixel>& Pixels, bool bFloatChannels, int OriginX,
                int OriginY) {
  FMemoryOutput Stream;
  if (!bFloatChannels) {
    std::vector<Imf::Rgba> Half;
    for (const FExrPixel& P : Pixels) Half.emplace_back(P.R, P.G, P.B, P.A);
    // Both corners are inclusive: a width of 4 at origin 2 spans 2 to 5.
    const Imath::Box2i Window({OriginX, OriginY}, {OriginX + Width - 1, OriginY + Height - 1});
    Imf::RgbaOutputFile File(Stream, Imf::Header(Window, Window), Imf::WRITE_RGBA, 0);
    // The writer addresses pixels by their absolute coordinates.
    File.setFrameBuffer(Half.data() - OriginX - ptrdiff_t(OriginY) * Width, 1, size_t(Width));
    File.writePixels(Height);
  } else {
    Imf::Header Header(Width, Height);
    for (const char* Name : {"R", "G", "B", "A"}) Header.channels().insert(Name, Imf::Channel(Imf::FLOAT));
    Imf::OutputFile File(Stream, Header, 0);
    Imf::FrameBuffer Frame;
    char* Base = const_cast<char*>(reinterpret_cast<const char*>(Pixels.data()));
    const size_t Stride = sizeof(FExrPixel);
    // The channels are interleaved in FExrPixel, so each slice starts at its own member and steps
    // a whole pixel in x and a whole row in y.
    Frame.insert("R", Imf::Slice(Imf::FLOAT, Base + offsetof(FExrPixel, R), Stride, Stride * Width));
    Frame.insert("G", Imf::Slice(Imf::FLOAT, Base + offsetof(FExrPixel, G), Stride, Stride * Width));
    Frame.insert("B", Imf::Slice(Imf::FLOAT, Base + offsetof(FExrPixel, B), Stride, Stride * Width));
    Frame.insert("A", Imf::Slice(Imf::FLOAT, Base + offsetof(FExrPixel, A), Stride, Stride * Width));
    File.setFrameBuffer(Frame);
    File.writePixels(Height);
  }
  // File has gone out of scope in either branch by now; its destructor writes the line offset
  // table, so the bytes are complete only here.
  return Stream.Bytes;
}

}  // namespace kelvo::image::test
