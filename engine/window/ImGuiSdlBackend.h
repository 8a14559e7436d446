#pragma once
// Dear ImGui on an SDL window: SDL's events become ImGui's input (through the
// SDL2 platform backend) and ImGui's draw lists are drawn with the window's
// SDL renderer, textured triangles through SDL_RenderGeometryRaw.

#include "engine/window/SdlWindow.h"

union SDL_Event;
struct ImDrawData;

namespace kelvo::window {

// ImGui's draw lists drawn with Renderer; a draw command's texture is an SDL_Texture.
void RenderImGuiDrawData(SDL_Renderer& Renderer, const ImDrawData& DrawData);

class FImGuiSdlBackend {
 public:
  // The current ImGui context must outlive the backend.
  explicit FImGuiSdlBackend(FSdlWindow& InWindow);
  FImGuiSdlBackend(const FImGuiSdlBackend&) = delete;
  FImGuiSdlBackend& operator=(const FImGuiSdlBackend&) = delete;
  ~FImGuiSdlBackend();

  // True when ImGui took the event for itself.
  bool ProcessEvent(const SDL_Event& Event) const;
  void NewFrame() const;
  void Render(const ImDrawData& DrawData) const;

 private:
  FSdlWindow& Window;
  FSdlTexturePtr FontTexture;
  bool bPlatformReady = false;
};

}  // namespace kelvo::window
