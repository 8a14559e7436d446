// kelvo-image-decode IN OUT.png: decodes one image file the way the importer
// does (the engine's decoders, then the TIFF decoder) and writes the pixels it
// got as an 8-bit RGBA PNG. Exits with 1 and one line saying why when the file
// is refused.

#include <cstdio>
#include <fstream>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/ImageEncoder.h"
#include "engine/image/Texture.h"
#include "model/importer/Importer.h"
#include "model/tiff/TiffImageWrapper.h"

namespace {

// Why the importer's path gave no texture for these bytes.
FString RefusalReason(const std::vector<uint8>& Bytes) {
  if (FImageDecoder::DetectFormat(Bytes) != EImageFormat::Unknown) {
    FString Error;
    FImageDecoder::Decode(Bytes, &Error);
    return Error.empty() ? FString("the image holds no pixels") : Error;
  }
  FTiffImageWrapper Tiff;
  if (!Tiff.SetCompressed(Bytes.data(), int64(Bytes.size()))) return "not an image format the importer reads";
  std::vector<uint8> Pixels;
  if (!Tiff.GetRaw(ERGBFormat::BGRA, 8, Pixels)) return "TIFF: " + Tiff.GetLastError();
  return "TIFF: the image holds no pixels";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT.png\n", argv[0]);
    return 2;
  }
  std::vector<uint8> Bytes;
  if (!FFileHelper::LoadFileToArray(Bytes, argv[1])) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const UTexture2D* Texture =
      UImporter::CreateTextureFromFileData(Bytes, FPaths::GetBaseFilename(argv[1]), false, nullptr);
  if (!Texture || Texture->PlatformData.Mips.empty()) {
    std::fprintf(stderr, "%s: refused: %s\n", argv[1], RefusalReason(Bytes).c_str());
    return 1;
  }
  const FTexture2DMipMap& Top = Texture->PlatformData.Mips.front();
  std::vector<uint8> Rgba(Top.BulkData.size());
  for (std::size_t I = 0; I + 3 < Rgba.size(); I += 4) {
    Rgba[I] = Top.BulkData[I + 2];
    Rgba[I + 1] = Top.BulkData[I + 1];
    Rgba[I + 2] = Top.BulkData[I];
    Rgba[I + 3] = Top.BulkData[I + 3];
  }
  FString Error;
  const TOptional<std::vector<uint8>> Png =
      FImageEncoder::EncodePNG({Top.SizeX, Top.SizeY, EPngPixelLayout::RGBA8, Rgba}, &Error);
  if (!Png) {
    std::fprintf(stderr, "%s: cannot be written: %s\n", argv[2], Error.c_str());
    return 1;
  }
  std::ofstream Out(argv[2], std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Png->data()), std::streamsize(Png->size()));
  if (!Out.flush()) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  std::printf("%s: %dx%d\n", argv[2], Top.SizeX, Top.SizeY);
  return 0;
}
