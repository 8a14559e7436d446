// Feeds arbitrary bytes to the BMP decoder and reads every decoded pixel.
// Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image/ImageFormats/BmpFormat.h"
#include "engine/image/fuzz/ReadDecoded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FDecodedImage Image;
  FString Error;
  if (kelvo::image::DecodeBmp(std::span<const uint8>(Data, Size), Image, Error)) kelvo::image::fuzz::ReadAll(Image);
  return 0;
}
