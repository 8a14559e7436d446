// Texture creation from image bytes and from decoded pixels.

#include <algorithm>
#include <cstring>

#include "engine/image/ImageFormats/DecodedImage.h"
#include "model/importer/Importer.h"
#include "model/importer/MipChain.h"

UTexture2D* UImporter::CreateTextureFromFileData(std::span<const uint8> FileData, const FString& ImageName, bool bSRGB,
                                                 UTexture2D* Texture) {
  FImageFilePixels Pixels = FImageFilePixels::Decode(FileData);
  // Bytes that are no image format at all leave the texture as it was.
  if (!Pixels.bKnownFormat) return Texture;
  if (Pixels.BGRA.empty()) return nullptr;
  return CreateTexture(std::move(Pixels), FName("Texture_" + ImageName), bSRGB, Texture);
}

UTexture2D* UImporter::CreateTexture(std::span<const uint8> Pixels, int32 SizeX, int32 SizeY, EPixelFormat PixelFormat,
                                     const FName& Name, bool bSRGB, UTexture2D* Texture) {
  if (SizeX <= 0 || SizeY <= 0) return nullptr;
  // Every format here has 1x1 blocks; the size limit keeps a bad header from
  // asking for gigabytes.
  const int32 BlockBytes = GetPixelFormatBlockBytes(PixelFormat);
  if (BlockBytes <= 0 || SizeX > kelvo::image::MaxImageDimension || SizeY > kelvo::image::MaxImageDimension)
    return nullptr;

  Texture = UTexture2D::PrepareForPixels(Texture, Name, SizeX, SizeY, PixelFormat, bSRGB);
  if (!Texture) return nullptr;
  std::vector<uint8>& Top = Texture->PlatformData.Mips.front().BulkData;
  // A short buffer fills what it covers; never more than the mip holds.
  if (!Pixels.empty()) std::memcpy(Top.data(), Pixels.data(), std::min(Pixels.size(), Top.size()));

  GenerateMips(Texture);
  Texture->UpdateResource();
  return Texture;
}

UTexture2D* UImporter::CreateTexture(FImageFilePixels&& Pixels, const FName& Name, bool bSRGB, UTexture2D* Texture) {
  if (Pixels.BGRA.empty() || Pixels.Width <= 0 || Pixels.Height <= 0 ||
      Pixels.Width > kelvo::image::MaxImageDimension || Pixels.Height > kelvo::image::MaxImageDimension)
    return nullptr;
  const bool bWhole = Pixels.BGRA.size() == std::size_t(Pixels.Width) * std::size_t(Pixels.Height) * 4;
  Texture = UTexture2D::PrepareForPixels(Texture, Name, Pixels.Width, Pixels.Height, EPixelFormat::PF_B8G8R8A8, bSRGB,
                                         &Pixels.BGRA);
  if (!Texture) return nullptr;
  std::vector<FTexture2DMipMap>& Mips = Texture->PlatformData.Mips;
  if (!bWhole) {
    // Not moved in: the short or long buffer fills what it covers.
    std::vector<uint8>& Top = Mips.front().BulkData;
    std::memcpy(Top.data(), Pixels.BGRA.data(), std::min(Pixels.BGRA.size(), Top.size()));
    GenerateMips(Texture);
  } else if (Pixels.Mips.empty()) {
    GenerateMips(Texture);
  } else {
    Mips.resize(1);
    for (FTexture2DMipMap& Level : Pixels.Mips) Mips.push_back(std::move(Level));
  }
  Texture->UpdateResource();
  return Texture;
}

void UImporter::GenerateMips(UTexture2D* Texture) {
  if (!Texture || Texture->PlatformData.Mips.empty()) return;
  std::vector<FTexture2DMipMap>& Mips = Texture->PlatformData.Mips;
  // Levels are always made from mip 0 afresh.
  Mips.resize(1);
  kelvo::importer::AppendMipLevels(Mips.front(), GetPixelFormatBlockBytes(Texture->PlatformData.PixelFormat),
                                   kelvo::importer::MaxGeneratedMips, Mips);
}
