/*
 * Allocates a render target's pixels for a checked size and fills them with the clear colour,
 * encoded as the format asks. InitAutoFormat stores the size and passes on to
 * UpdateResourceImmediate, which replaces the old resource, so a pointer fetched before either
 * call must be fetched again.
 */
#include "engine/image/TextureRenderTarget2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

KELVO_IMPLEMENT_CLASS(UTextureRenderTarget2D, "TextureRenderTarget2D", "/Script/Engine")

namespace {

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
uint8 ToByte(float Value) { return static_cast<uint8>(std::clamp(std::floor(Value * 255.0f + 0.5f), 0.0f, 255.0f)); }

float LinearToSrgb(float Value) {
  Value = std::clamp(Value, 0.0f, 1.0f);
  return Value <= 0.0031308f ? Value * 12.92f : 1.055f * std::pow(Value, 1.0f / 2.4f) - 0.055f;
}

bool IsGoodSize(int32 Size) { return Size > 0 && Size <= UTextureRenderTarget2D::MaxSize; }

}  // namespace

UTextureRenderTarget2D::UTextureRenderTarget2D() = default;
UTextureRenderTarget2D::~UTextureRenderTarget2D() = default;

void UTextureRenderTarget2D::InitAutoFormat(int32 InSizeX, int32 InSizeY) {
  SizeX = InSizeX;
  SizeY = InSizeY;
  UpdateResourceImmediate(true);
}

void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget) {
  if (!IsGoodSize(SizeX) || !IsGoodSize(SizeY)) {
    Resource.reset();
    return;
  }
  Resource = std::make_unique<FTextureRenderTargetResource>(FIntPoint(SizeX, SizeY));
  if (bClearRenderTarget)
    Resource->WritePixels(std::vector<FColor>(static_cast<std::size_t>(SizeX) * SizeY, GetClearColorBytes()));
}

FColor UTextureRenderTarget2D::GetClearColorBytes() const {
  const bool bSrgb = RenderTargetFormat == RTF_RGBA8_SRGB;
  auto Channel = [bSrgb](float Value) { return ToByte(bSrgb ? LinearToSrgb(Value) : Value); };
  // Alpha skips the sRGB curve: in an sRGB target a colour of 0.5 is stored as 188, an alpha of
  // 0.5 as 128.
  return FColor(Channel(ClearColor.R), Channel(ClearColor.G), Channel(ClearColor.B), ToByte(ClearColor.A));
}
