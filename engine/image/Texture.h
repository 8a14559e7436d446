#pragma once
// Textures. An asset texture names its source image; decoding into pixels is
// done by the image loaders that use it.
// Asset JSON: {"Class": "TextureCube", "Source": "Grey.hdr", "SRGB": false}

#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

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
};

// An environment map. Ours are stored as equirectangular (latitude-longitude) images.
class UTextureCube : public UTexture {
  KELVO_CLASS(UTextureCube, UTexture)
};
