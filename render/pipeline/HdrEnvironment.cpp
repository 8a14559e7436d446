/*
 * Loads an environment image as linear pixels and hands it to the renderer with the row's
 * intensity and rotation. The cache keeps one image, keyed by file path, and shares its pixels
 * with each environment it fills.
 */
#include "render/pipeline/HdrEnvironment.h"

#include <cmath>

#include "engine/core/FileHelper.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/Texture.h"
#include "session/scenes/SceneRows.h"

namespace kelvo::render {

namespace {

float SrgbToLinear(std::uint8_t Value) {
  const float C = static_cast<float>(Value) / 255.0f;
  // Undoes the sRGB curve: 255 gives 1, and values up to 10 (10 / 255 = 0.039) take the straight
  // part.
  return C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

bool LoadLinearImage(const FString& File, int32& OutWidth, int32& OutHeight, std::vector<FLinearColor>& OutPixels,
                     FString& Error) {
  std::vector<uint8> Bytes;
  if (File.empty() || !FFileHelper::LoadFileToArray(Bytes, File)) {
    Error = "cannot read the environment image '" + File + "'";
    return false;
  }
  FString DecodeError;
  TOptional<FDecodedImage> Image = FImageDecoder::Decode(Bytes, &DecodeError);
  if (!Image) {
    Error = "cannot decode the environment image '" + File + "': " + DecodeError;
    return false;
  }
  const std::size_t Count = static_cast<std::size_t>(Image->Width) * static_cast<std::size_t>(Image->Height);
  OutPixels.resize(Count);
  if (Image->HasLinear()) {
    for (std::size_t I = 0; I < Count; ++I) {
      const float* P = &Image->LinearRGBA[I * 4];
      OutPixels[I] = FLinearColor(P[0], P[1], P[2], P[3]);
    }
  } else {
    for (std::size_t I = 0; I < Count; ++I) {
      // Bytes are stored BGRA, hence the swapped indices. Alpha is coverage, not light, so it is
      // scaled without the curve.
      const uint8* P = &Image->BGRA[I * 4];
      OutPixels[I] = FLinearColor(SrgbToLinear(P[2]), SrgbToLinear(P[1]), SrgbToLinear(P[0]), P[3] / 255.0f);
    }
  }
  OutWidth = Image->Width;
  OutHeight = Image->Height;
  return true;
}

bool FHdrEnvironmentCache::Fill(const FHdrRow& Row, kelvo::renderer::FRenderEnvironment& Out, FString& Error) {
  if (!Row.TextureCube) {
    Error = "the HDR row has no environment texture";
    return false;
  }
  const FString& File = Row.TextureCube->SourceFile;
  // Only the path is compared, so a file rewritten on disk under the same name is not read again.
  if (!Pixels || File != CachedFile) {
    // Decoded into a new vector, so a failed load keeps the cached image, and environments filled
    // earlier keep their old pixels.
    auto Loaded = std::make_shared<std::vector<FLinearColor>>();
    int32 LoadedWidth = 0;
    int32 LoadedHeight = 0;
    if (!LoadLinearImage(File, LoadedWidth, LoadedHeight, *Loaded, Error)) return false;
    CachedFile = File;
    Width = LoadedWidth;
    Height = LoadedHeight;
    Pixels = std::move(Loaded);
  }
  Out.Width = Width;
  Out.Height = Height;
  Out.Pixels = Pixels;
  Out.Intensity = Row.Intensity;
  Out.RotationDegrees = Row.Rotation;
  return true;
}

}  // namespace kelvo::render
