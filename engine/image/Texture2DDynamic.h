#pragma once
// UTexture2DDynamic: a texture whose one mip is written directly, row by row,
// through a lock with its own row stride (wider than the row, as on a GPU).

#include <span>
#include <vector>

#include "engine/image/Texture.h"

struct FTexture2DDynamicCreateInfo {
  EPixelFormat Format = EPixelFormat::PF_B8G8R8A8;
  bool bIsResolveTarget = false;
  bool bSRGB = true;
  ETextureFilter Filter = ETextureFilter::TF_Default;
};

class UTexture2DDynamic : public UTexture {
  KELVO_CLASS(UTexture2DDynamic, UTexture)

 public:
  // Rows of the locked mip start at multiples of this many bytes.
  static constexpr uint32 RowAlignment = 256;

  // In the transient package; null for a size that is not positive, above
  // 16384, or a format without a size per pixel.
  static UTexture2DDynamic* Create(int32 InSizeX, int32 InSizeY,
                                   const FTexture2DDynamicCreateInfo& InCreateInfo = FTexture2DDynamicCreateInfo());

  int32 SizeX = 0;
  int32 SizeY = 0;
  EPixelFormat Format = EPixelFormat::PF_B8G8R8A8;
  ETextureFilter Filter = ETextureFilter::TF_Default;

  // Makes the resource (zeroed) when there is none.
  void UpdateResource();
  bool HasResource() const noexcept { return !Mip.empty(); }
  // The top mip for writing, OutStride bytes per row; empty without a resource.
  std::span<uint8> LockTopMip(uint32& OutStride);
  void UnlockTopMip() { bLocked = false; }
  bool IsLocked() const noexcept { return bLocked; }
  uint32 GetRowStride() const noexcept { return RowStride; }
  // Row Y's SizeX pixels, without the padding; empty outside the texture.
  std::span<const uint8> GetRow(int32 Y) const;

 private:
  std::vector<uint8> Mip;
  uint32 RowStride = 0;
  bool bLocked = false;
};
