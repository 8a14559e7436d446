/*
 * Provides the size gate used before buffers are allocated, and the conversion from linear RGBA
 * floats to BGRA bytes.
 */
#include "engine/image/ImageFormats/DecodedImage.h"

#include <algorithm>
#include <cmath>

namespace kelvo::image {

bool CheckImageSize(int64_t Width, int64_t Height, FString& Error) {
  if (Width <= 0 || Height <= 0) {
    Error = "image has no pixels";
    return false;
  }
  // The sides are tested first, so the product stays small. A 16384 x 16384 image passes that test
  // but exceeds the pixel limit.
  if (Width > MaxImageDimension || Height > MaxImageDimension || Width * Height > MaxImagePixels) {
    Error = kelvo::str::Printf("image too large (%lld x %lld)", static_cast<long long>(Width),
                               static_cast<long long>(Height));
    return false;
  }
  return true;
}

namespace {
uint8 Quantise(float Value) {
  // NaN compares false everywhere and ends up as 0.
  const float Clamped = Value > 0.0f ? std::min(Value, 1.0f) : 0.0f;
  // Rounds to nearest: 0.5 becomes 127.5 and then 128.
  return static_cast<uint8>(std::lround(Clamped * 255.0f));
}
}  // namespace

void QuantiseLinearToBGRA(FDecodedImage& Image) {
  // The count comes from the float data, not from Width and Height, so those floats must be filled
  // in first.
  const size_t Pixels = Image.LinearRGBA.size() / 4;
  Image.BGRA.resize(Pixels * 4);
  for (size_t i = 0; i < Pixels; ++i) {
    const float* In = &Image.LinearRGBA[i * 4];
    uint8* Out = &Image.BGRA[i * 4];
    Out[0] = Quantise(In[2]);
    Out[1] = Quantise(In[1]);
    Out[2] = Quantise(In[0]);
    Out[3] = Quantise(In[3]);
  }
}

}  // namespace kelvo::image
