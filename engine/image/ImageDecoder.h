#pragma once
// Turns the bytes of an image file into 8-bit BGRA pixels (and linear floats for
// high dynamic range sources). The format comes from the file's first bytes, never
// from its name (Targa has no signature: its header is checked instead). TIFF is
// not handled here: it is reported as Unknown.

#include "engine/image/ImageFormats/DecodedImage.h"
#include "engine/core/Map.h"

enum class EImageFormat : uint8 { Unknown, PNG, JPEG, BMP, HDR, EXR, TGA, PSD, GIF, PNM };

const char* LexToString(EImageFormat Format);

class FImageDecoder {
 public:
  static EImageFormat DetectFormat(std::span<const uint8> Data);

  // The decoded image, or empty when the format is unknown or the data is corrupt,
  // truncated or too large; OutError (when given) then says why.
  static TOptional<FDecodedImage> Decode(std::span<const uint8> Data, FString* OutError = nullptr);
};
