#pragma once
// Textures. An asset texture names its source image; decoding into pixels is
// done by the image loaders that use it.
// Asset JSON: {"Class": "TextureCube", "Source": "Grey.hdr", "SRGB": false}

#include <vector>

#include "engine/core/Types.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

enum class EPixelFormat : uint8 { PF_Unknown, PF_B8G8R8A8, PF_FloatRGBA };
enum class ETextureFilter : uint8 { TF_Nearest, TF_Bilinear, TF_Trilinear, TF_Default };
enum class ETextureMipLoadOptions : uint8 { Default, AllMips, OnlyFirstMip };
enum class ETextureGroup : uint8 { TEXTUREGROUP_World, TEXTUREGROUP_Cinematic };
enum class TextureAddress : uint8 { TA_Wrap, TA_Clamp, TA_Mirror };

// Bytes per pixel (the block size: every format here has 1x1 blocks).
int32 GetPixelFormatBlockBytes(EPixelFormat Format);

struct FTexture2DMipMap {
  int32 SizeX = 0;
  int32 SizeY = 0;
  std::vector<uint8> BulkData;
};

// The texture's pixels on the CPU: mip 0 first.
struct FTexturePlatformData {
  int32 SizeX = 0;
  int32 SizeY = 0;
  EPixelFormat PixelFormat = EPixelFormat::PF_Unknown;
  std::vector<FTexture2DMipMap> Mips;
};

class UTexture : public UObject, public IJsonAsset {
  KELVO_CLASS(UTexture, UObject)

 public:
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  // Absolute path of the source image; empty for textures made at run time.
  FString SourceFile;
  bool SRGB = true;
};

class UTexture2D : public UTexture {
  KELVO_CLASS(UTexture2D, UTexture)

 public:
  // A texture made at run time in the transient package, with an empty mip 0
  // sized for the format; null for a non-positive or oversized size.
  static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = EPixelFormat::PF_B8G8R8A8,
                                     FName InName = NAME_None);
  // The texture an importer or a scene capture fills with pixels: Existing
  // when it is valid, else a new one in the transient package named uniquely
  // after BaseName; set up for cinematic renders (sRGB as asked, trilinear,
  // every mip loaded) with its earlier pixels dropped for one zero-filled
  // mip 0 of SizeX x SizeY in Format. The caller checks the size. Pixels of
  // exactly mip 0's size, when given, are moved in instead of the zero fill.
  static UTexture2D* PrepareForPixels(UTexture2D* Existing, FName BaseName, int32 SizeX, int32 SizeY,
                                      EPixelFormat Format, bool bSRGB, std::vector<uint8>* Pixels = nullptr);

  int32 GetSizeX() const { return PlatformData.SizeX; }
  int32 GetSizeY() const { return PlatformData.SizeY; }
  EPixelFormat GetPixelFormat() const { return PlatformData.PixelFormat; }
  int32 GetNumMips() const { return static_cast<int32>(PlatformData.Mips.size()); }
  // Tells the renderer that the pixels changed.
  void UpdateResource() { ++ResourceVersion; }
  uint64 GetResourceVersion() const { return ResourceVersion; }

  FTexturePlatformData PlatformData;
  int32 LODBias = 0;
  ETextureFilter Filter = ETextureFilter::TF_Default;
  ETextureMipLoadOptions MipLoadOptions = ETextureMipLoadOptions::Default;
  ETextureGroup LODGroup = ETextureGroup::TEXTUREGROUP_World;
  TextureAddress AddressX = TextureAddress::TA_Wrap;
  TextureAddress AddressY = TextureAddress::TA_Wrap;

 private:
  uint64 ResourceVersion = 0;
};

// An environment map. Ours are stored as equirectangular (latitude-longitude) images.
class UTextureCube : public UTexture {
  KELVO_CLASS(UTextureCube, UTexture)
};
