/*
 * Registers the texture classes, reads an asset's source path and colour flag, and makes 2D
 * textures in the transient package. LoadAsset records only where the image lies and leaves the
 * pixels alone. CreateTransient and PrepareForPixels both size mip 0 through
 * GetPixelFormatBlockBytes, but only the first checks the size and format it is given.
 */
#include "engine/image/Texture.h"

KELVO_IMPLEMENT_CLASS(UTexture, "Texture", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UTexture2D, "Texture2D", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UTextureCube, "TextureCube", "/Script/Engine")

bool UTexture::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString Source;
  if (!Json.TryGetStringField("Source", Source)) return false;
  SourceFile = Context.ResolveRelativeFile(Source);
  if (SourceFile.empty()) return false;
  // The result is ignored because the field is optional, unlike Source.
  Json.TryGetBoolField("SRGB", SRGB);
  return true;
}

// Zero means the format has no known pixel size; CreateTransient refuses such a format.
int32 GetPixelFormatBlockBytes(EPixelFormat Format) {
  switch (Format) {
    case EPixelFormat::PF_B8G8R8A8:
      return 4;
    case EPixelFormat::PF_FloatRGBA:
      return 8;
    default:
      return 0;
  }
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, FName InName) {
  // Larger than any texture the importer makes; keeps the byte count far from overflowing.
  constexpr int32 kMaxSize = 16384;
  const int32 BlockBytes = GetPixelFormatBlockBytes(InFormat);
  // Checked before NewObject, so a refused request leaves no object behind.
  if (InSizeX <= 0 || InSizeY <= 0 || InSizeX > kMaxSize || InSizeY > kMaxSize || BlockBytes == 0) return nullptr;
  auto* Texture = NewObject<UTexture2D>(GetTransientPackage(), InName);
  Texture->PlatformData.SizeX = InSizeX;
  Texture->PlatformData.SizeY = InSizeY;
  Texture->PlatformData.PixelFormat = InFormat;
  FTexture2DMipMap& Mip = Texture->PlatformData.Mips.emplace_back();
  Mip.SizeX = InSizeX;
  Mip.SizeY = InSizeY;
  // Multiplied as size_t because 16384 x 16384 x 8 bytes is 2^31, one more than an int32 holds.
  Mip.BulkData.resize(static_cast<std::size_t>(InSizeX) * static_cast<std::size_t>(InSizeY) *
                      static_cast<std::size_t>(BlockBytes));
  return Texture;
}

UTexture2D* UTexture2D::PrepareForPixels(UTexture2D* Existing, FName BaseName, int32 SizeX, int32 SizeY,
                                         EPixelFormat Format, bool bSRGB, std::vector<uint8>* Pixels) {
  UTexture2D* Texture = IsValid(Existing) ? Existing : nullptr;
  if (!Texture) {
    UPackage* Transient = GetTransientPackage();
    Texture = NewObject<UTexture2D>(Transient, FUObjectArray::Get().MakeUniqueName(StaticClass(), BaseName, Transient));
    if (!Texture) return nullptr;
  }
  Texture->SRGB = bSRGB;
  Texture->LODBias = 0;
  Texture->Filter = ETextureFilter::TF_Trilinear;
  Texture->MipLoadOptions = ETextureMipLoadOptions::AllMips;
  Texture->LODGroup = ETextureGroup::TEXTUREGROUP_Cinematic;

  FTexturePlatformData Data;
  Data.SizeX = SizeX;
  Data.SizeY = SizeY;
  Data.PixelFormat = Format;
  FTexture2DMipMap& Top = Data.Mips.emplace_back();
  Top.SizeX = SizeX;
  Top.SizeY = SizeY;
  const std::size_t Bytes = static_cast<std::size_t>(SizeX) * static_cast<std::size_t>(SizeY) *
                            static_cast<std::size_t>(GetPixelFormatBlockBytes(Format));
  // Pixels of another size are left untouched in the caller's vector, and the mip is zeroed
  // instead.
  if (Pixels && Pixels->size() == Bytes) {
    Top.BulkData = std::move(*Pixels);
  } else {
    Top.BulkData.assign(Bytes, 0);
  }
  // Replacing the whole structure drops all mips of a reused texture. The resource version does
  // not change here; UpdateResource raises it.
  Texture->PlatformData = std::move(Data);
  return Texture;
}
