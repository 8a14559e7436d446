// libFuzzer target: any bytes through the TIFF decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/tiff/TiffImageWrapper.h"

// Input that passes as a TIFF may still fail to decode, but a successful GetRaw must give exactly
// four bytes for each pixel.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FTiffImageWrapper Wrapper;
  if (!Wrapper.SetCompressed(Data, int64(Size))) return 0;
  std::vector<uint8> Pixels;
  if (Wrapper.GetRaw(ERGBFormat::BGRA, 8, Pixels) &&
      Pixels.size() != std::size_t(Wrapper.GetWidth()) * std::size_t(Wrapper.GetHeight()) * 4)
    __builtin_trap();
  return 0;
}
