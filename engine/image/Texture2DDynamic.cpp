/*
 * Validates a size and pixel format, allocates a zeroed pixel buffer on request and hands out
 * spans into it. Create records only the settings, so until UpdateResource has run, LockTopMip and
 * GetRow return empty spans. Both work on the same padded layout, which RowStride describes.
 */
#include "engine/image/Texture2DDynamic.h"

KELVO_IMPLEMENT_CLASS(UTexture2DDynamic, "Texture2DDynamic", "/Script/Engine")

UTexture2DDynamic* UTexture2DDynamic::Create(int32 InSizeX, int32 InSizeY,
                                             const FTexture2DDynamicCreateInfo& InCreateInfo) {
  constexpr int32 MaxSize = 16384;
  if (InSizeX <= 0 || InSizeY <= 0 || InSizeX > MaxSize || InSizeY > MaxSize) return nullptr;
  if (GetPixelFormatBlockBytes(InCreateInfo.Format) == 0) return nullptr;
  auto* Texture = NewObject<UTexture2DDynamic>(GetTransientPackage());
  Texture->SizeX = InSizeX;
  Texture->SizeY = InSizeY;
  Texture->Format = InCreateInfo.Format;
  Texture->SRGB = InCreateInfo.bSRGB;
  Texture->Filter = InCreateInfo.Filter;
  return Texture;
}

void UTexture2DDynamic::UpdateResource() {
  // An existing buffer keeps its contents and stride, so repeated calls do not wipe what was
  // written.
  if (HasResource()) return;
  const auto RowBytes = static_cast<uint32>(SizeX) * static_cast<uint32>(GetPixelFormatBlockBytes(Format));
  if (RowBytes == 0 || SizeY <= 0) return;
  // Rounds up to the next multiple of RowAlignment: 100 pixels of 4 bytes take 400 bytes and get a
  // stride of 512.
  RowStride = (RowBytes + RowAlignment - 1) / RowAlignment * RowAlignment;
  Mip.assign(static_cast<std::size_t>(RowStride) * static_cast<std::size_t>(SizeY), 0);
}

std::span<uint8> UTexture2DDynamic::LockTopMip(uint32& OutStride) {
  OutStride = RowStride;
  if (!HasResource()) return {};
  bLocked = true;
  return Mip;
}

std::span<const uint8> UTexture2DDynamic::GetRow(int32 Y) const {
  if (!HasResource() || Y < 0 || Y >= SizeY) return {};
  const std::size_t RowBytes = static_cast<std::size_t>(SizeX) * GetPixelFormatBlockBytes(Format);
  return std::span<const uint8>(Mip).subspan(static_cast<std::size_t>(Y) * RowStride, RowBytes);
}
