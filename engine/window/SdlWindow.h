#pragma once
// The program's window: an SDL window with a software SDL renderer (no GPU is
// needed, so it works on any X11 or Wayland display, Xvfb included) and a
// streaming texture that the viewport's pixels are copied into.

#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/IntPoint.h"
#include "engine/core/String.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace kelvo::window {

struct FSdlDeleter {
  void operator()(SDL_Window* Window) const noexcept;
  void operator()(SDL_Renderer* Renderer) const noexcept;
  void operator()(SDL_Texture* Texture) const noexcept;
};
using FSdlWindowPtr = std::unique_ptr<SDL_Window, FSdlDeleter>;
using FSdlRendererPtr = std::unique_ptr<SDL_Renderer, FSdlDeleter>;
using FSdlTexturePtr = std::unique_ptr<SDL_Texture, FSdlDeleter>;

// SDL's video subsystem for as long as it lives.
class FSdlVideo {
 public:
  FSdlVideo() = default;
  FSdlVideo(const FSdlVideo&) = delete;
  FSdlVideo& operator=(const FSdlVideo&) = delete;
  ~FSdlVideo();
  // False, with Error, when there is no display to talk to.
  bool Init(FString& Error);

 private:
  bool bInitialized = false;
};

// Pixels, 8-bit, rows top to bottom.
struct FWindowPixels {
  int32 Width = 0;
  int32 Height = 0;
  std::vector<FColor> Pixels;  // BGRA
};

class FSdlWindow {
 public:
  // Null, with Error, when the window cannot be made.
  static std::unique_ptr<FSdlWindow> Open(const FString& Title, FIntPoint Size, FString& Error);
  FSdlWindow(const FSdlWindow&) = delete;
  FSdlWindow& operator=(const FSdlWindow&) = delete;
  ~FSdlWindow() = default;

  SDL_Window* GetWindow() const noexcept { return Window.get(); }
  SDL_Renderer* GetRenderer() const noexcept { return Renderer.get(); }
  uint32 GetWindowId() const;
  // The size drawn into, in pixels.
  FIntPoint GetSize() const;
  void SetTitle(const FString& Title) const;

  // Starts a frame: the whole window cleared.
  void Clear();
  // The viewport's picture over the whole window.
  void DrawPicture(const FWindowPixels& Picture);
  // What the frame drawn so far shows; empty when it cannot be read.
  FWindowPixels ReadFrame() const;
  void Present();

 private:
  FSdlWindow() = default;

  FSdlVideo Video;
  FSdlWindowPtr Window;
  FSdlRendererPtr Renderer;
  FSdlTexturePtr PictureTexture;
  FIntPoint PictureSize{0, 0};
};

}  // namespace kelvo::window
