#pragma once
// UTextureRenderTarget2D: a texture something renders into (a scene capture)
// and that can be read back. Its resource holds 8-bit BGRA pixels whatever the
// format asks for; the format says how they are meant (sRGB or linear).

#include <memory>

#include "engine/core/Math.h"
#include "engine/framework/Viewport.h"
#include "engine/image/Texture.h"

enum ETextureRenderTargetFormat : uint8 { RTF_R8, RTF_RGBA8, RTF_RGBA8_SRGB, RTF_RGBA16f, RTF_RGBA32f };

class UTextureRenderTarget2D;

// The render target's pixels.
class FTextureRenderTargetResource : public FRenderTarget {
 public:
  explicit FTextureRenderTargetResource(FIntPoint InSize) : Size(InSize) { AllocatePixels(); }
  FIntPoint GetSizeXY() const override { return Size; }

 private:
  FIntPoint Size;
};

class UTextureRenderTarget2D : public UTexture {
  KELVO_CLASS(UTextureRenderTarget2D, UTexture)

 public:
  // Larger sizes are refused by InitAutoFormat.
  static constexpr int32 MaxSize = 16384;

  UTextureRenderTarget2D();
  ~UTextureRenderTarget2D() override;

  int32 SizeX = 1;
  int32 SizeY = 1;
  ETextureRenderTargetFormat RenderTargetFormat = RTF_RGBA16f;
  FLinearColor ClearColor = FLinearColor(0.0f, 1.0f, 0.0f, 1.0f);
  bool bAutoGenerateMips = false;
  // 0: the engine's display gamma.
  float TargetGamma = 0.0f;

  // Sets the size; a size that is not positive or above MaxSize leaves the
  // target without pixels until a good one is given.
  void InitAutoFormat(int32 InSizeX, int32 InSizeY);
  // Makes the resource for the current size now, cleared to ClearColor when asked.
  void UpdateResourceImmediate(bool bClearRenderTarget = true);
  // Null before the resource exists or when the size is refused.
  FRenderTarget* GameThread_GetRenderTargetResource() const { return Resource.get(); }
  // ClearColor as the resource stores it.
  FColor GetClearColorBytes() const;

 private:
  std::unique_ptr<FTextureRenderTargetResource> Resource;
};
