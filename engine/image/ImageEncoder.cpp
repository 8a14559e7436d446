/*
 * Encodes raw pixel rows as a PNG held in memory, using libpng. EncodePNG checks the size and
 * buffer length, then gives WritePng a table of pointers into the caller's pixels, so nothing is
 * copied up front. libpng hands back its output through OnWrite, which appends to the writer's
 * Out. A libpng error goes through OnError, which saves the text and jumps back into WritePng,
 * which then returns false.
 */
#include "engine/image/ImageEncoder.h"

#include <png.h>

#include <bit>
#include <cstdio>

#include "engine/image/ImageFormats/DecodedImage.h"

namespace {

// Owns the write and info structures; errors longjmp back into Encode.
class FPngWriter {
 public:
  FPngWriter() {
    // Registers this object's address as the error pointer, so the writer must stay where it was
    // built.
    Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
    if (Png) Info = png_create_info_struct(Png);
  }
  ~FPngWriter() {
    // Copes with a half-built writer, where the first create call worked and the second did not.
    if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
  }
  FPngWriter(const FPngWriter&) = delete;
  FPngWriter& operator=(const FPngWriter&) = delete;

  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::vector<uint8> Out;
  char Message[256] = {};

  static void OnError(png_structp png, png_const_charp text) {
    auto* self = static_cast<FPngWriter*>(png_get_error_ptr(png));
    std::snprintf(self->Message, sizeof(self->Message), "%s", text ? text : "PNG error");
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
  }
  static void OnWarning(png_structp, png_const_charp) {}
  static void OnWrite(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<FPngWriter*>(png_get_io_ptr(png));
    self->Out.insert(self->Out.end(), data, data + length);
  }
  static void OnFlush(png_structp) {}
};

// Kept apart from the setjmp frame so that no object with a destructor lives in it.
bool WritePng(FPngWriter& writer, const FRawImageView& image, const std::vector<png_bytep>& rows) {
  // Must be armed before the calls below: an error in one of them lands here with a non-zero
  // value.
  if (setjmp(png_jmpbuf(writer.Png))) return false;
  const bool b16 = image.Layout == EPngPixelLayout::RGB16 || image.Layout == EPngPixelLayout::RGBA16;
  const bool bAlpha = image.Layout == EPngPixelLayout::RGBA8 || image.Layout == EPngPixelLayout::RGBA16;
  // The writer is passed as the I/O pointer that OnWrite reads back.
  png_set_write_fn(writer.Png, &writer, &FPngWriter::OnWrite, &FPngWriter::OnFlush);
  png_set_IHDR(writer.Png, writer.Info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height),
               b16 ? 16 : 8, bAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer.Png, writer.Info);
  // PNG stores 16-bit samples big-endian.
  if (b16 && std::endian::native == std::endian::little) png_set_swap(writer.Png);
  // The cast only satisfies libpng's signature. Rows are read, and any byte swap happens in
  // libpng's own row buffer, so the caller's pixels stay unchanged.
  png_write_image(writer.Png, const_cast<png_bytepp>(rows.data()));
  png_write_end(writer.Png, nullptr);
  return true;
}

}  // namespace

TOptional<std::vector<uint8>> FImageEncoder::EncodePNG(const FRawImageView& Image, FString* OutError) {
  const auto fail = [&](const FString& why) -> TOptional<std::vector<uint8>> {
    if (OutError) *OutError = why;
    return std::nullopt;
  };
  FString sizeError;
  // Runs before the arithmetic and casts below, which rely on positive, bounded dimensions.
  if (!kelvo::image::CheckImageSize(Image.Width, Image.Height, sizeError)) return fail(sizeError);
  // For example, a 3x2 RGB16 image has rows of 3 * 6 = 18 bytes and must come with exactly 36.
  const std::size_t rowBytes = std::size_t(Image.Width) * std::size_t(PngBytesPerPixel(Image.Layout));
  if (Image.Bytes.size() != rowBytes * std::size_t(Image.Height))
    return fail(kelvo::str::Printf("PNG encoder was given %zu bytes for a %dx%d image", Image.Bytes.size(), Image.Width,
                                   Image.Height));
  FPngWriter writer;
  if (!writer.Png || !writer.Info) return fail("PNG encoder could not be created");
  std::vector<png_bytep> rows(static_cast<std::size_t>(Image.Height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(Image.Bytes.data() + y * rowBytes);
  // The message lives in the writer, not in WritePng's frame, so it survives the jump.
  if (!WritePng(writer, Image, rows)) return fail(FString("PNG encoding failed: ") + writer.Message);
  return std::move(writer.Out);
}
