// Feeds arbitrary bytes to the image decoder's Targa, PSD, GIF and PGM/PPM road
// (stb_image) and reads every decoded pixel. Built and run by scripts/build-fuzzers.
//
// The library's code is compiled into this target from Debian's own header, so
// that the fuzzer sees its branches; the executable's copy takes the place of
// the shared library's.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
// The library's PSD matte removal turns an out-of-range float into a byte on
// malformed files (a colour above its alpha): undefined, though on x86-64 it
// gives a wrong pixel and nothing worse. That one check is off for its code.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("float-cast-overflow"))), apply_to = function)
#endif
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image/ImageDecoder.h"
#include "engine/image/fuzz/ReadDecoded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::span<const uint8> Bytes(Data, Size);
  switch (FImageDecoder::DetectFormat(Bytes)) {
    case EImageFormat::TGA:
    case EImageFormat::PSD:
    case EImageFormat::GIF:
    case EImageFormat::PNM:
      break;
    default:
      return 0;
  }
  FString Error;
  if (TOptional<FDecodedImage> Image = FImageDecoder::Decode(Bytes, &Error)) {
    kelvo::image::fuzz::ReadAll(*Image);
  } else if (Error.empty()) {
    __builtin_trap();
  }
  return 0;
}
