/*
 * Feeds SDL events to Dear ImGui and draws ImGui's finished draw lists through the window's SDL
 * renderer. The constructor starts the platform backend and uploads the font atlas, so an ImGui
 * context must already be current. In each frame, events go in first, then NewFrame, then the
 * widgets, and Render takes the resulting draw data.
 */
#include "engine/window/ImGuiSdlBackend.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstddef>

namespace kelvo::window {

FImGuiSdlBackend::FImGuiSdlBackend(FSdlWindow& InWindow) : Window(InWindow) {
  bPlatformReady = ImGui_ImplSDL2_InitForSDLRenderer(Window.GetWindow());
  ImGuiIO& IO = ImGui::GetIO();
  unsigned char* Pixels = nullptr;
  int Width = 0, Height = 0;
  IO.Fonts->GetTexDataAsRGBA32(&Pixels, &Width, &Height);
  // R, G, B, A bytes: SDL's ABGR8888 on a little-endian machine.
  FontTexture.reset(
      SDL_CreateTexture(Window.GetRenderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, Width, Height));
  if (FontTexture) {
    SDL_UpdateTexture(FontTexture.get(), nullptr, Pixels, Width * 4);
    SDL_SetTextureBlendMode(FontTexture.get(), SDL_BLENDMODE_BLEND);
  }
  // Text draw commands carry this id, and RenderImGuiDrawData casts it back to an SDL_Texture.
  IO.Fonts->SetTexID(static_cast<ImTextureID>(FontTexture.get()));
}

FImGuiSdlBackend::~FImGuiSdlBackend() {
  // The atlas belongs to the ImGui context, which outlives this object, so its id is cleared
  // before the FontTexture member is destroyed after this body.
  ImGui::GetIO().Fonts->SetTexID(nullptr);
  if (bPlatformReady) ImGui_ImplSDL2_Shutdown();
}

bool FImGuiSdlBackend::ProcessEvent(const SDL_Event& Event) const {
  ImGui_ImplSDL2_ProcessEvent(&Event);
  ImGuiIO& IO = ImGui::GetIO();
  // The backend reads the modifiers from SDL's state, which already holds every
  // event pumped so far: a Ctrl pressed and released around a click in one
  // batch would read as released. The event's own modifiers are those of its time.
  if (Event.type == SDL_KEYDOWN || Event.type == SDL_KEYUP) {
    // Set after the backend has run, so that these values replace the ones it stored.
    const Uint16 Mods = Event.key.keysym.mod;
    IO.KeyShift = (Mods & KMOD_SHIFT) != 0;
    IO.KeyCtrl = (Mods & KMOD_CTRL) != 0;
    IO.KeyAlt = (Mods & KMOD_ALT) != 0;
    IO.KeySuper = (Mods & KMOD_GUI) != 0;
  }
  switch (Event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      // ImGui works out the capture flags in its own NewFrame, so the answer reflects the last
      // frame begun, not this event.
      return IO.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return IO.WantCaptureKeyboard;
    default:
      return false;
  }
}

void FImGuiSdlBackend::NewFrame() const { ImGui_ImplSDL2_NewFrame(); }

void FImGuiSdlBackend::Render(const ImDrawData& DrawData) const {
  RenderImGuiDrawData(*Window.GetRenderer(), DrawData);
}

void RenderImGuiDrawData(SDL_Renderer& Target, const ImDrawData& DrawData) {
  SDL_Renderer* Renderer = &Target;
  const ImVec2 Offset = DrawData.DisplayPos;
  const ImVec2 Scale = DrawData.FramebufferScale;
  for (int List = 0; List < DrawData.CmdListsCount; ++List) {
    const ImDrawList& Commands = *DrawData.CmdLists[List];
    for (const ImDrawCmd& Command : Commands.CmdBuffer) {
      if (Command.UserCallback) {
        // ImDrawCallback_ResetRenderState is a marker value, not a function, and must not be
        // called.
        if (Command.UserCallback != ImDrawCallback_ResetRenderState) Command.UserCallback(&Commands, &Command);
        continue;
      }
      const float X0 = (Command.ClipRect.x - Offset.x) * Scale.x;
      const float Y0 = (Command.ClipRect.y - Offset.y) * Scale.y;
      const float X1 = (Command.ClipRect.z - Offset.x) * Scale.x;
      const float Y1 = (Command.ClipRect.w - Offset.y) * Scale.y;
      if (X1 <= X0 || Y1 <= Y0) continue;
      // ClipRect holds two corners, while SDL wants a corner and a size: x 10 and z 60 at offset 0
      // and scale 1 give a width of 50.
      const SDL_Rect Clip{static_cast<int>(X0), static_cast<int>(Y0), static_cast<int>(X1 - X0),
                          static_cast<int>(Y1 - Y0)};
      SDL_RenderSetClipRect(Renderer, &Clip);
      // A command's indices count from its VtxOffset, so 1000 vertices with an offset of 400 leave
      // 600 to pass.
      const ImDrawVert* Vertices = Commands.VtxBuffer.Data + Command.VtxOffset;
      const int VertexCount = Commands.VtxBuffer.Size - static_cast<int>(Command.VtxOffset);
      const ImDrawIdx* Indices = Commands.IdxBuffer.Data + Command.IdxOffset;
      constexpr int Stride = sizeof(ImDrawVert);
      // Position, colour and uv are read in place from the interleaved vertices, each from its own
      // offset and one Stride apart.
      SDL_RenderGeometryRaw(
          Renderer, static_cast<SDL_Texture*>(Command.GetTexID()),
          reinterpret_cast<const float*>(reinterpret_cast<const std::byte*>(Vertices) + offsetof(ImDrawVert, pos)),
          Stride,
          reinterpret_cast<const SDL_Color*>(reinterpret_cast<const std::byte*>(Vertices) + offsetof(ImDrawVert, col)),
          Stride,
          reinterpret_cast<const float*>(reinterpret_cast<const std::byte*>(Vertices) + offsetof(ImDrawVert, uv)),
          Stride, VertexCount, Indices, static_cast<int>(Command.ElemCount), sizeof(ImDrawIdx));
    }
  }
  // The clip rectangle stays set on the renderer and would crop whatever is drawn next.
  SDL_RenderSetClipRect(Renderer, nullptr);
}

}  // namespace kelvo::window
