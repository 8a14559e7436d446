#pragma once
// Material textures as the renderers read them: a texture's CPU mips (8-bit
// BGRA, or half-float RGBA), completed into a full chain where the texture
// carries fewer, sampled trilinearly with the level picked from the
// screen-space UV footprint. sRGB textures are decoded to linear on read.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/image/Texture.h"
#include "engine/object/WeakObjectPtr.h"
#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

class FTextureSampler {
 public:
  // Empty (samples white) when the texture has no readable mip 0.
  explicit FTextureSampler(const UTexture2D& Texture);

  bool IsValid() const noexcept { return !Levels.empty(); }
  int32 GetNumLevels() const noexcept { return static_cast<int32>(Levels.size()); }

  // Linear RGBA at UV; dUVdx / dUVdy are the UV change per pixel across and down the screen.
  FLinearColor Sample(FVec2f UV, FVec2f dUVdx, FVec2f dUVdy) const;
  // One bilinear lookup of a given level (0 = full size).
  FLinearColor SampleLevel(FVec2f UV, float Level) const;

 private:
  struct FLevel {
    int32 Width = 0;
    int32 Height = 0;
    const uint8* Data = nullptr;  // BGRA8 or RGBA16F, rows top to bottom
  };
  FLinearColor Fetch(const FLevel& L, int32 X, int32 Y) const;
  FLinearColor Bilinear(const FLevel& L, FVec2f UV) const;

  std::vector<FLevel> Levels;
  std::vector<std::vector<uint8>> OwnedLevels;  // levels made here, referenced by Levels
  bool bHalfFloat = false;
  bool bSRGB = false;
  TextureAddress AddressX = TextureAddress::TA_Wrap;
  TextureAddress AddressY = TextureAddress::TA_Wrap;
  float LODBias = 0.0f;
};

// The binding's transform applied to UV and to its derivatives, then sampled.
// White when the binding is empty.
FLinearColor SampleBinding(const FTextureSampler* Sampler, const FTextureTransform& Transform, FVec2f UV, FVec2f dUVdx,
                           FVec2f dUVdy);

// Samplers kept from frame to frame, so a texture's missing mips are built
// once: an entry is reused while the texture lives, its resource version is
// unchanged and its mip 0 is the same buffer. Call from one thread at a time
// per frame setup; lookups are locked.
class FTextureSamplerCache {
 public:
  std::shared_ptr<const FTextureSampler> Get(const UTexture2D& Texture) const;
  // Drops the entries of textures that no longer exist.
  void Prune() const;

 private:
  struct FEntry {
    TWeakObjectPtr<UTexture2D> Texture;
    uint64 Version = 0;
    const uint8* Mip0 = nullptr;
    size_t Mip0Bytes = 0;
    size_t NumMips = 0;
    std::shared_ptr<const FTextureSampler> Sampler;
  };
  mutable std::mutex Mutex;
  mutable std::unordered_map<const UTexture2D*, FEntry> Entries;
};

// The samplers of one frame, one per texture the materials name.
class FTextureSet {
 public:
  // Without a cache every texture's sampler is built for this frame alone.
  explicit FTextureSet(const std::vector<FRenderMaterial>& Materials, const FTextureSamplerCache* Cache = nullptr);
  // Null for an empty binding.
  const FTextureSampler* Find(const FTextureBinding& Binding) const;

 private:
  std::unordered_map<const UTexture2D*, std::shared_ptr<const FTextureSampler>> Samplers;
};

// sRGB transfer curve, both ways, on one channel.
float SRGBToLinear(float C);
float LinearToSRGB(float C);

}  // namespace kelvo::renderer
