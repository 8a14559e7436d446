/*
 * Decodes a PNG in memory to 8-bit BGRA. DecodePng takes the result of DecodePngWholeBuffer when
 * that succeeds and otherwise streams the same data through libpng. FPngReader is both the read
 * source and the error target: OnRead feeds bytes from Data, while OnError stores its text in
 * Message and jumps back into ReadPng, which returns false so that DecodePng can build the error
 * from it.
 */
#include "engine/image/ImageFormats/PngFormat.h"

#include "engine/image/ImageFormats/PngWholeBuffer.h"

#include <png.h>

#include <cstring>

namespace kelvo::image {

namespace {

// Owns the read and info structures.
class FPngReader {
 public:
  FPngReader() {
    Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
    if (Png) Info = png_create_info_struct(Png);
  }
  ~FPngReader() {
    if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
  FPngReader(const FPngReader&) = delete;
  FPngReader& operator=(const FPngReader&) = delete;

  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::span<const uint8> Data;
  size_t Pos = 0;
  char Message[256] = {};

  static void OnError(png_structp Png, png_const_charp Text) {
    auto* Self = static_cast<FPngReader*>(png_get_error_ptr(Png));
    std::snprintf(Self->Message, sizeof(Self->Message), "%s", Text ? Text : "PNG error");
    // libpng requires that an error handler does not return. The jump runs no destructors, so this
    // function must hold no object that needs one.
    png_longjmp(Png, 1);
  }
  static void OnWarning(png_structp, png_const_charp) {}

  static void OnRead(png_structp Png, png_bytep Dest, size_t Length) {
    auto* Self = static_cast<FPngReader*>(png_get_io_ptr(Png));
    // Pos never passes the end, so the subtraction cannot wrap. png_error does not return, so the
    // copy runs only when enough bytes are left.
    if (Self->Data.size() - Self->Pos < Length) png_error(Png, "unexpected end of PNG data");
    std::memcpy(Dest, Self->Data.data() + Self->Pos, Length);
    Self->Pos += Length;
  }
};

// Everything that may longjmp lives here; the frame holds no object with a destructor,
// and Out and the row table belong to the caller.
bool ReadPng(FPngReader& Reader, FDecodedImage& Out, std::vector<png_bytep>& Rows, FString& Error) {
  png_structp Png = Reader.Png;
  png_infop Info = Reader.Info;
  if (setjmp(png_jmpbuf(Png))) return false;

  png_set_read_fn(Png, &Reader, &FPngReader::OnRead);
  png_set_user_limits(Png, png_uint_32(MaxImageDimension), png_uint_32(MaxImageDimension));
  png_set_chunk_malloc_max(Png, 64u * 1024u * 1024u);
  png_read_info(Png, Info);

  const png_uint_32 Width = png_get_image_width(Png, Info);
  const png_uint_32 Height = png_get_image_height(Png, Info);
  if (!CheckImageSize(Width, Height, Error)) return false;

  const int ColorType = png_get_color_type(Png, Info);
  const int BitDepth = png_get_bit_depth(Png, Info);
  // From here to png_read_update_info the colour types are all steered to four 8-bit channels. An
  // opaque 1-bit grey pixel of value 1 becomes 255, 255, 255 plus the filler 255; the filler is
  // added only where there is no alpha.
  if (ColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (ColorType == PNG_COLOR_TYPE_GRAY && BitDepth < 8) png_set_expand_gray_1_2_4_to_8(Png);
  if (png_get_valid(Png, Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(Png);
  if (BitDepth == 16) png_set_scale_16(Png);
  if (ColorType == PNG_COLOR_TYPE_GRAY || ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
  png_set_bgr(Png);
  png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(Png);
  png_read_update_info(Png, Info);
  // The row pointers below are spaced Width * 4 bytes apart, so a longer row would write past its
  // slot.
  if (png_get_rowbytes(Png, Info) != size_t(Width) * 4) {
    Error = "unexpected PNG row layout";
    return false;
  }

  Out.Width = static_cast<int32>(Width);
  Out.Height = static_cast<int32>(Height);
  Out.BGRA.assign(size_t(Width) * size_t(Height) * 4, 0);
  Rows.resize(Height);
  for (size_t Y = 0; Y < Height; ++Y) Rows[Y] = Out.BGRA.data() + Y * size_t(Width) * 4;
  png_read_image(Png, Rows.data());
  png_read_end(Png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(std::span<const uint8> Data, FDecodedImage& Out, FString& Error) {
  if (DecodePngWholeBuffer(Data, Out)) return true;
  FPngReader Reader;
  if (!Reader.Png || !Reader.Info) {
    Error = "libpng could not start";
    return false;
  }
  Reader.Data = Data;
  std::vector<png_bytep> Rows;
  Out.LinearRGBA.clear();
  if (!ReadPng(Reader, Out, Rows, Error)) {
    // Error is still empty when libpng jumped out; a refusal by ReadPng itself has already set it.
    if (Error.empty()) Error = FString("PNG: ") + Reader.Message;
    Out.BGRA.clear();
    return false;
  }
  return true;
}

}  // namespace kelvo::image
