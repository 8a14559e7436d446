// libFuzzer target: any bytes as LZW strips, the table carried from strip to strip.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/tiff/TiffLzwDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const std::size_t MaxOutput = (std::size_t(Data[0]) << 8 | Data[1]) * 4;
  const std::span<const uint8> Input(Data + 2, Size - 2);
  FTiffLzwDecoder Decoder;
  const std::size_t Half = Input.size() / 2;
  for (const std::span<const uint8> Strip : {Input.first(Half), Input.subspan(Half)})
    if (Decoder.Decode(Strip, MaxOutput).size() > MaxOutput) __builtin_trap();
  return 0;
}
