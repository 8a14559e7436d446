/*
 * Turns an engine texture's first mip into an SDL texture and caches the result by texture
 * address. A lookup compares the entry's stamp with the texture's current one, uploads again only
 * on a mismatch, and marks the entry as used. The sweep after the frame drops unmarked entries and
 * clears the marks for the next one. The cache keeps ownership, so a pointer it hands out must not
 * be held past that sweep.
 */
#include "engine/window/WidgetTextures.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Float16.h"
#include "engine/image/Texture.h"
#include "engine/window/WidgetDrawer.h"

namespace kelvo::window {
namespace {

// Value must lie in 0 to 1: 0.5 gives 127.5 and rounds to 128, but a result of 256 would wrap to
// 0.
uint8 ToByte(float Value) { return static_cast<uint8>(std::lround(Value * 255.0f)); }

// RGBA bytes for display from linear half-float RGBA.
std::vector<uint8> HalfToDisplayBytes(const std::vector<uint8>& Half, size_t Pixels) {
  std::vector<uint8> Bytes(Pixels * 4);
  for (size_t P = 0; P < Pixels; ++P) {
    float Channels[4];
    for (size_t C = 0; C < 4; ++C) {
      FFloat16 Value;
      // Four channels of two bytes make 8 bytes a pixel, so channel 2 of pixel 1 starts at byte (4
      // + 2) * 2 = 12.
      std::memcpy(&Value.Encoded, Half.data() + (P * 4 + C) * 2, 2);
      // Infinities and NaN become 0, because lround has no defined result for them.
      Channels[C] = std::isfinite(Value.GetFloat()) ? Value.GetFloat() : 0.0f;
    }
    const FLinearColor Shown = LinearToDisplay(FLinearColor(Channels[0], Channels[1], Channels[2], Channels[3]));
    Bytes[P * 4] = ToByte(Shown.R), Bytes[P * 4 + 1] = ToByte(Shown.G);
    Bytes[P * 4 + 2] = ToByte(Shown.B), Bytes[P * 4 + 3] = ToByte(Shown.A);
  }
  return Bytes;
}

}  // namespace

FSdlTexturePtr UploadTexture(SDL_Renderer& Renderer, const UTexture2D& Texture) {
  const FTexturePlatformData& Data = Texture.PlatformData;
  if (Data.Mips.empty()) return nullptr;
  const FTexture2DMipMap& Mip = Data.Mips[0];
  const int32 Bytes = GetPixelFormatBlockBytes(Data.PixelFormat);
  // A negative size counts as 0; cast straight to size_t it would become a huge count.
  const size_t Pixels = static_cast<size_t>(std::max(Mip.SizeX, 0)) * static_cast<size_t>(std::max(Mip.SizeY, 0));
  if (Pixels == 0 || Bytes == 0 || Mip.BulkData.size() < Pixels * static_cast<size_t>(Bytes)) return nullptr;
  const bool bHalf = Data.PixelFormat == EPixelFormat::PF_FloatRGBA;
  // 8-bit pixels are B, G, R, A bytes, shown as they are stored.
  FSdlTexturePtr Made(SDL_CreateTexture(&Renderer, bHalf ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_BGRA32,
                                        SDL_TEXTUREACCESS_STATIC, Mip.SizeX, Mip.SizeY));
  if (!Made) return nullptr;
  const std::vector<uint8> Shown = bHalf ? HalfToDisplayBytes(Mip.BulkData, Pixels) : std::vector<uint8>();
  if (SDL_UpdateTexture(Made.get(), nullptr, bHalf ? Shown.data() : Mip.BulkData.data(), Mip.SizeX * 4) != 0)
    return nullptr;
  SDL_SetTextureBlendMode(Made.get(), SDL_BLENDMODE_BLEND);
  return Made;
}

FWidgetTextures::FStamp FWidgetTextures::StampOf(const UTexture2D& Texture) {
  const FTexturePlatformData& Data = Texture.PlatformData;
  if (Data.Mips.empty()) return {Texture.GetResourceVersion(), nullptr, 0};
  // Pixels rewritten in place keep their address and size, so only the resource version can reveal
  // that change.
  return {Texture.GetResourceVersion(), Data.Mips[0].BulkData.data(), Data.Mips[0].BulkData.size()};
}

void* FWidgetTextures::FindTexture(const UObject& Resource) {
  const auto* Texture = Cast<UTexture2D>(&Resource);
  if (!Texture) return nullptr;
  FEntry& Entry = Entries[Texture];
  const FStamp Stamp = StampOf(*Texture);
  // The weak pointer catches a new texture allocated at a dead one's address. A failed upload
  // leaves Uploaded null, so the next lookup tries again.
  if (!Entry.Uploaded || !Entry.Texture.HasSameObject(Texture) || Entry.Stamp != Stamp) {
    Entry.Texture = Texture;
    Entry.Stamp = Stamp;
    Entry.Uploaded = UploadTexture(Renderer, *Texture);
  }
  Entry.bUsed = true;
  return Entry.Uploaded.get();
}

void FWidgetTextures::ReleaseUnused() {
  // A texture drawn in frame 1 but not in frame 2 survives the first call and is freed by the
  // second.
  std::erase_if(Entries, [](const auto& Item) { return !Item.second.bUsed; });
  for (auto& [Texture, Entry] : Entries) Entry.bUsed = false;
}

}  // namespace kelvo::window
