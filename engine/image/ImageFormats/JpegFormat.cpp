/*
 * Decodes a JPEG into 8-bit BGRA rows, with library errors turned into a false return by a long
 * jump. DecodeJpeg owns everything that needs a destructor and ReadJpeg makes the library calls,
 * so a jump back into ReadJpeg skips no cleanup. Afterwards DecodeJpeg supplies the error text and
 * drops partial pixels.
 */
#include "engine/image/ImageFormats/JpegFormat.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace kelvo::image {

namespace {

// The library's error manager, extended with a jump target: errors never reach exit().
struct FJpegErrors {
  // Must stay the first member: OnJpegError casts the library's pointer to it back to the whole
  // struct.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
};

// The library requires that an error handler doesn't return. The message is formatted before the
// jump, while Info still holds its code and parameters.
void OnJpegError(j_common_ptr Info) {
  auto* Errors = reinterpret_cast<FJpegErrors*>(Info->err);
  Info->err->format_message(Info, Errors->Message);
  std::longjmp(Errors->Jump, 1);
}

// Warnings are ignored, except running out of data: the library would pad the
// rest of the image with grey and call it a success.
void OnJpegMessage(j_common_ptr Info, int Level) {
  if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF) OnJpegError(Info);
}

class FJpegDecompress {
 public:
  FJpegDecompress() = default;
  ~FJpegDecompress() {
    // Destroying is valid only once the create call has returned.
    if (bCreated) jpeg_destroy_decompress(&Info);
  }
  FJpegDecompress(const FJpegDecompress&) = delete;
  FJpegDecompress& operator=(const FJpegDecompress&) = delete;

  jpeg_decompress_struct Info{};
  FJpegErrors Errors{};
  bool bCreated = false;
};

bool ReadJpeg(FJpegDecompress& Jpeg, std::span<const uint8> Data, FDecodedImage& Out, std::vector<uint8>& CmykRow,
              FString& Error) {
  jpeg_decompress_struct& Info = Jpeg.Info;
  // jpeg_std_error fills in the default handlers, so ours must be set after it. All of this comes
  // before the create call, which can itself report an error.
  Info.err = jpeg_std_error(&Jpeg.Errors.Manager);
  Jpeg.Errors.Manager.error_exit = &OnJpegError;
  Jpeg.Errors.Manager.emit_message = &OnJpegMessage;
  // Later library errors land here with a nonzero value. Error then stays empty, which tells
  // DecodeJpeg to use the library's message.
  if (setjmp(Jpeg.Errors.Jump)) return false;

  jpeg_create_decompress(&Info);
  Jpeg.bCreated = true;
  jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
  jpeg_read_header(&Info, TRUE);
  if (!CheckImageSize(Info.image_width, Info.image_height, Error)) return false;

  const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
  // The library converts YCCK to CMYK but neither of them to RGB, so those go through CmykRow.
  // Other images are written straight as BGRA with opaque alpha.
  Info.out_color_space = Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&Info);
  if (Info.output_components != 4) {
    Error = "unexpected JPEG output layout";
    return false;
  }

  const size_t Width = Info.output_width;
  Out.Width = static_cast<int32>(Width);
  Out.Height = static_cast<int32>(Info.output_height);
  Out.BGRA.assign(Width * Info.output_height * 4, 0);
  if (Cmyk) CmykRow.resize(Width * 4);
  while (Info.output_scanline < Info.output_height) {
    // Taken before the read, because reading advances output_scanline.
    uint8* Dest = Out.BGRA.data() + size_t(Info.output_scanline) * Width * 4;
    JSAMPROW Row = Cmyk ? CmykRow.data() : Dest;
    jpeg_read_scanlines(&Info, &Row, 1);
    if (Cmyk) {
      // Adobe writes inverted CMYK, so each ink value times K is the colour.
      for (size_t X = 0; X < Width; ++X) {
        const uint8* P = &CmykRow[X * 4];
        // Adding 127 rounds the division by 255. A stored cyan of 200 with K at 128 gives 25727 /
        // 255, so red is 100.
        Dest[X * 4 + 0] = uint8((unsigned(P[2]) * P[3] + 127) / 255);
        Dest[X * 4 + 1] = uint8((unsigned(P[1]) * P[3] + 127) / 255);
        Dest[X * 4 + 2] = uint8((unsigned(P[0]) * P[3] + 127) / 255);
        Dest[X * 4 + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&Info);
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8> Data, FDecodedImage& Out, FString& Error) {
  FJpegDecompress Jpeg;
  std::vector<uint8> CmykRow;
  Out.LinearRGBA.clear();
  if (!ReadJpeg(Jpeg, Data, Out, CmykRow, Error)) {
    // Text from the size or layout check is kept; Error should be empty on entry, or the library's
    // message is not used.
    if (Error.empty()) Error = FString("JPEG: ") + Jpeg.Errors.Message;
    Out.BGRA.clear();
    return false;
  }
  return true;
}

}  // namespace kelvo::image
