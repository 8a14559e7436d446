#pragma once
// The textures that widgets' images show, uploaded to an SDL renderer: one
// SDL texture per engine texture, kept while the texture lives and its pixels
// are the same, made again when they change, and freed once no frame draws
// it any more.

#include <tuple>
#include <unordered_map>

#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"
#include "engine/window/SdlWindow.h"

class UObject;
class UTexture2D;

namespace kelvo::window {

// What the widget drawer asks for an image's brush resource.
class IWidgetTextureSource {
 public:
  virtual ~IWidgetTextureSource() = default;
  // The texture to draw for Resource (an SDL_Texture for the SDL renderer);
  // null when it has no pixels to show, so the image is drawn as its tint.
  virtual void* FindTexture(const UObject& Resource) = 0;
};

class FWidgetTextures final : public IWidgetTextureSource {
 public:
  // The renderer must outlive the cache.
  explicit FWidgetTextures(SDL_Renderer& InRenderer) : Renderer(InRenderer) {}
  FWidgetTextures(const FWidgetTextures&) = delete;
  FWidgetTextures& operator=(const FWidgetTextures&) = delete;

  void* FindTexture(const UObject& Resource) override;
  // After a frame has been drawn: frees the textures that frame did not use.
  void ReleaseUnused();
  int32 Num() const noexcept { return static_cast<int32>(Entries.size()); }

 private:
  // What an upload was made from; any change of it means new pixels.
  using FStamp = std::tuple<uint64, const uint8*, size_t>;
  static FStamp StampOf(const UTexture2D& Texture);
  struct FEntry {
    TWeakObjectPtr<UTexture2D> Texture;
    FStamp Stamp;
    FSdlTexturePtr Uploaded;
    bool bUsed = false;
  };
  SDL_Renderer& Renderer;
  std::unordered_map<const UTexture2D*, FEntry> Entries;
};

// The texture's mip 0 as an SDL texture in Renderer; null when it has none
// or its format is not one SDL can show. Half-float pixels are linear and
// shown through the display's transfer curve.
FSdlTexturePtr UploadTexture(SDL_Renderer& Renderer, const UTexture2D& Texture);

}  // namespace kelvo::window
