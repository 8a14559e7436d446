// Feeds arbitrary bytes to the whole-buffer PNG decoder, our own code for the
// common layouts, and reads every decoded pixel. Built and run by
// scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image/ImageFormats/PngWholeBuffer.h"
#include "engine/image/fuzz/ReadDecoded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FDecodedImage Image;
  if (kelvo::image::DecodePngWholeBuffer(std::span<const uint8>(Data, Size), Image)) kelvo::image::fuzz::ReadAll(Image);
  return 0;
}
