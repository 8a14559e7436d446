/*
 * Owns an SDL window with its software renderer and shows a CPU-made picture in it. Open brings up
 * video, window and renderer in that order, each needing the one before. A frame is then drawn as
 * Clear, DrawPicture and whatever else uses the renderer, and Present puts it on screen.
 */
#include "engine/window/SdlWindow.h"

#include <SDL.h>

namespace kelvo::window {

void FSdlDeleter::operator()(SDL_Window* Window) const noexcept { SDL_DestroyWindow(Window); }
void FSdlDeleter::operator()(SDL_Renderer* Renderer) const noexcept { SDL_DestroyRenderer(Renderer); }
void FSdlDeleter::operator()(SDL_Texture* Texture) const noexcept { SDL_DestroyTexture(Texture); }

FSdlVideo::~FSdlVideo() {
  // Quits only what Init started, since SDL counts the starts and quits of each subsystem.
  if (bInitialized) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool FSdlVideo::Init(FString& Error) {
  if (bInitialized) return true;
  // The application draws only when something changed: no compositor bypass games.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Error = SDL_GetError();
    return false;
  }
  bInitialized = true;
  return true;
}

std::unique_ptr<FSdlWindow> FSdlWindow::Open(const FString& Title, FIntPoint Size, FString& Error) {
  // Each early return below destroys Made, which releases whatever had been created up to that
  // point.
  std::unique_ptr<FSdlWindow> Made(new FSdlWindow());
  if (!Made->Video.Init(Error)) return nullptr;
  Made->Window.reset(SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Size.X, Size.Y,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN));
  if (!Made->Window) {
    Error = SDL_GetError();
    return nullptr;
  }
  // The software renderer: the picture comes from the CPU anyway, and it needs no GPU.
  Made->Renderer.reset(SDL_CreateRenderer(Made->Window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!Made->Renderer) {
    Error = SDL_GetError();
    return nullptr;
  }
  return Made;
}

uint32 FSdlWindow::GetWindowId() const { return SDL_GetWindowID(Window.get()); }

void FSdlWindow::SetTitle(const FString& Title) const { SDL_SetWindowTitle(Window.get(), Title.c_str()); }

FIntPoint FSdlWindow::GetSize() const {
  int W = 0, H = 0;
  // The size is the renderer's output in pixels; a failed query gives 0 by 0, which ReadFrame
  // treats as nothing to read.
  if (SDL_GetRendererOutputSize(Renderer.get(), &W, &H) != 0) return {0, 0};
  return {W, H};
}

void FSdlWindow::Clear() {
  SDL_SetRenderDrawColor(Renderer.get(), 24, 24, 28, 255);
  SDL_RenderClear(Renderer.get());
}

void FSdlWindow::DrawPicture(const FWindowPixels& Picture) {
  // SDL_UpdateTexture reads Width times Height pixels without knowing the vector's length, so a
  // mismatched picture is dropped here.
  if (Picture.Width <= 0 || Picture.Height <= 0 ||
      Picture.Pixels.size() != static_cast<size_t>(Picture.Width) * static_cast<size_t>(Picture.Height))
    return;
  // The texture is kept while the picture's size stays the same. After a failed creation it is
  // null, so the next call tries again.
  if (!PictureTexture || PictureSize.X != Picture.Width || PictureSize.Y != Picture.Height) {
    // FColor is B, G, R, A in memory: SDL's ARGB8888 on a little-endian machine.
    PictureTexture.reset(SDL_CreateTexture(Renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           Picture.Width, Picture.Height));
    PictureSize = {Picture.Width, Picture.Height};
    if (!PictureTexture) return;
  }
  // The pitch is in bytes, four to a pixel: a picture 640 wide has rows of 2560. The copy below
  // stretches the picture over the whole output, whatever its own size.
  SDL_UpdateTexture(PictureTexture.get(), nullptr, Picture.Pixels.data(), Picture.Width * 4);
  SDL_RenderCopy(Renderer.get(), PictureTexture.get(), nullptr, nullptr);
}

// Call before Present, because SDL does not promise the back buffer's contents afterwards. Width
// and Height are filled in only once the read has succeeded.
FWindowPixels FSdlWindow::ReadFrame() const {
  FWindowPixels Frame;
  const FIntPoint Size = GetSize();
  if (Size.X <= 0 || Size.Y <= 0) return Frame;
  Frame.Pixels.resize(static_cast<size_t>(Size.X) * static_cast<size_t>(Size.Y));
  if (SDL_RenderReadPixels(Renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, Frame.Pixels.data(), Size.X * 4) != 0) {
    Frame.Pixels.clear();
    return Frame;
  }
  Frame.Width = Size.X;
  Frame.Height = Size.Y;
  return Frame;
}

void FSdlWindow::Present() { SDL_RenderPresent(Renderer.get()); }

}  // namespace kelvo::window
